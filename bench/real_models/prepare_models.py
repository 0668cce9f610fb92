"""The bench lane's models: downloaded by name, converted to GGUF, quantised, cached.

Run by prepare-models inside its virtual environment. For each model of MODELS: the repository's
configuration, tokenizer and safetensors weights through huggingface_hub (the standard client, as
a user would fetch them; the environment's HF_HUB_* variables apply, no token), llama.cpp's
convert_hf_to_gguf.py into an f16 GGUF, and for the chat models llama-quantize into Q4_K_M. The
result and its SHA-256 stay in <out>/<key>/, named after the repository; the downloaded weights
are removed once converted. Prints "<repo>\t<file>\t<path>\t<sha256>" per model.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys

from huggingface_hub import snapshot_download

# (repository, kind, quantisation of the file the program installs)
MODELS = [
    ("HuggingFaceTB/SmolLM3-3B", "chat", "Q4_K_M"),
    ("ibm-granite/granite-3.3-2b-instruct", "chat", "Q4_K_M"),
    ("intfloat/e5-small-v2", "embedding", "F16"),
    ("sentence-transformers/all-MiniLM-L6-v2", "embedding", "F16"),
]

WANTED = ["*.json", "*.safetensors", "*.model", "*.txt", "*.jinja", "tokenizer*", "1_Pooling/*"]


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def log(text):
    print(f"prepare-models: {text}", file=sys.stderr, flush=True)


def prepare(repo, kind, quant, args):
    folder = os.path.join(args.out, args.key)
    os.makedirs(folder, exist_ok=True)
    name = f"{repo.split('/')[1]}-{quant}.gguf"
    target = os.path.join(folder, name)
    checksum = target + ".sha256"
    if os.path.exists(target) and os.path.exists(checksum):
        with open(checksum) as file:
            return name, target, file.read().strip()

    log(f"downloading {repo}")
    os.environ.setdefault("HF_HUB_DISABLE_PROGRESS_BARS", "1")
    snapshot = snapshot_download(repo_id=repo, allow_patterns=WANTED, cache_dir=os.path.join(args.out, "hub"))
    f16 = os.path.join(folder, f"{repo.split('/')[1]}-F16.gguf.tmp")
    log(f"converting {repo}")
    with open(os.path.join(folder, "convert.log"), "a") as converter_log:
        subprocess.run([sys.executable, os.path.join(args.source, "convert_hf_to_gguf.py"), snapshot,
                        "--outtype", "f16", "--outfile", f16], check=True, stdout=converter_log, stderr=converter_log)
    if quant == "F16":
        os.replace(f16, target + ".tmp")
    else:
        log(f"quantising {repo} to {quant}")
        subprocess.run([args.quantize, f16, target + ".tmp", quant], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.remove(f16)
    digest = sha256_of(target + ".tmp")
    os.replace(target + ".tmp", target)
    with open(checksum, "w") as file:
        file.write(digest + "\n")
    shutil.rmtree(os.path.join(args.out, "hub", "models--" + repo.replace("/", "--")), ignore_errors=True)
    return name, target, digest


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--quantize", required=True)
    args = parser.parse_args()
    for repo, kind, quant in MODELS:
        name, path, digest = prepare(repo, kind, quant, args)
        print(f"{repo}\t{name}\t{path}\t{digest}", flush=True)


if __name__ == "__main__":
    main()
