#!/usr/bin/env python3
"""Writes a tiny llama-architecture GGUF with random weights for the tests of the local engine.

make_tiny_model.py <gguf-py folder> <vocabulary-only GGUF> <output GGUF> [ending]

The tokenizer (32,000 SentencePiece tokens) is copied from the vocabulary-only file of the same
llama.cpp source that llama-server is built from, so the server accepts it; the network is two
layers of width 64, a few MB in all. The weights are random but fixed (seeded), so every build
writes the same file. A ChatML template in the metadata lets the server format chat requests.

Random weights almost never pick the end-of-text token, so their answers run to the token limit.
With "ending", the model instead answers every prompt with ANSWER and then ends: its attention
and feed-forward weights are zero, so each next token depends on the current token alone, and
the output weights chain the answer's tokens, from any other token to the first, from the last
to the end of text.
"""

import sys
from pathlib import Path

CHAT_TEMPLATE = (
    "{% for message in messages %}"
    "{{ '<|im_start|>' + message['role'] + '\\n' + message['content'] + '<|im_end|>' + '\\n' }}"
    "{% endfor %}"
    "{% if add_generation_prompt %}{{ '<|im_start|>assistant\\n' }}{% endif %}"
)

N_EMBD = 64
N_LAYER = 2
N_HEAD = 4
N_HEAD_KV = 2
N_FF = 128
CONTEXT_LENGTH = 8192

ANSWER = ["The", "\u2581text", "\u2581reads", "\u2581well", "."]
# How far the chained token's logit stands above every other (about e^-40 for the rest).
CHAIN_LOGIT = 40.0


def ending_weights(np, n_vocab: int, token_ids: list[int], eos_id: int):
    """Embedding and output matrices of the model that writes the answer and ends.

    Every token outside the answer has the embedding e0; the answer's i-th token has e(i+1). After
    the RMS norm the hidden state is sqrt(N_EMBD) times that unit vector, so the output row of a
    token that should follow state e(k) is e(k) scaled to give it CHAIN_LOGIT.
    """
    assert len(token_ids) < N_EMBD
    embedding = np.zeros((n_vocab, N_EMBD), dtype=np.float16)
    embedding[:, 0] = 1.0
    output = np.zeros((n_vocab, N_EMBD), dtype=np.float16)
    scale = CHAIN_LOGIT / np.sqrt(N_EMBD)
    followers = token_ids + [eos_id]
    output[followers[0], 0] = scale
    for position, token in enumerate(token_ids):
        embedding[token, :] = 0.0
        embedding[token, position + 1] = 1.0
        output[followers[position + 1], position + 1] = scale
    return embedding, output


def main() -> int:
    gguf_py, vocab_path, out_path = sys.argv[1:4]
    ending = sys.argv[4:5] == ["ending"]
    sys.path.insert(0, gguf_py)
    import numpy as np
    import gguf

    reader = gguf.GGUFReader(vocab_path)
    n_vocab = len(reader.fields["tokenizer.ggml.tokens"].data)

    tmp_path = Path(out_path + ".tmp")
    writer = gguf.GGUFWriter(str(tmp_path), "llama")
    writer.add_name("ostrel tiny test model" + (" that ends its answers" if ending else ""))
    writer.add_context_length(CONTEXT_LENGTH)
    writer.add_embedding_length(N_EMBD)
    writer.add_block_count(N_LAYER)
    writer.add_feed_forward_length(N_FF)
    writer.add_head_count(N_HEAD)
    writer.add_head_count_kv(N_HEAD_KV)
    writer.add_rope_dimension_count(N_EMBD // N_HEAD)
    writer.add_layer_norm_rms_eps(1e-5)
    writer.add_vocab_size(n_vocab)
    writer.add_file_type(gguf.LlamaFileType.MOSTLY_F16)
    for field in reader.fields.values():
        if not field.name.startswith("tokenizer."):
            continue
        sub_type = field.types[-1] if field.types[0] == gguf.GGUFValueType.ARRAY else None
        writer.add_key_value(field.name, field.contents(), field.types[0], sub_type)
    writer.add_chat_template(CHAT_TEMPLATE)

    rng = np.random.default_rng(20240601)

    def weights(*shape: int, dtype=np.float16):
        return (rng.standard_normal(shape, dtype=np.float32) * 0.02).astype(dtype)

    n_embd_kv = N_EMBD // N_HEAD * N_HEAD_KV
    if ending:
        tokens = reader.fields["tokenizer.ggml.tokens"].contents()
        token_ids = [tokens.index(piece) for piece in ANSWER]
        eos_id = int(reader.fields["tokenizer.ggml.eos_token_id"].contents())
        embedding, output = ending_weights(np, n_vocab, token_ids, eos_id)

        def weights(*shape: int, dtype=np.float16):
            return np.zeros(shape, dtype=dtype)
    else:
        embedding, output = weights(n_vocab, N_EMBD), None
    # numpy shapes are ggml's dimensions reversed: (rows, columns) = (ne[1], ne[0]).
    writer.add_tensor("token_embd.weight", embedding)
    writer.add_tensor("output_norm.weight", np.ones(N_EMBD, dtype=np.float32))
    if output is not None:
        writer.add_tensor("output.weight", output)
    for layer in range(N_LAYER):
        prefix = f"blk.{layer}."
        writer.add_tensor(prefix + "attn_norm.weight", np.ones(N_EMBD, dtype=np.float32))
        writer.add_tensor(prefix + "attn_q.weight", weights(N_EMBD, N_EMBD))
        writer.add_tensor(prefix + "attn_k.weight", weights(n_embd_kv, N_EMBD))
        writer.add_tensor(prefix + "attn_v.weight", weights(n_embd_kv, N_EMBD))
        writer.add_tensor(prefix + "attn_output.weight", weights(N_EMBD, N_EMBD))
        writer.add_tensor(prefix + "ffn_norm.weight", np.ones(N_EMBD, dtype=np.float32))
        writer.add_tensor(prefix + "ffn_gate.weight", weights(N_FF, N_EMBD))
        writer.add_tensor(prefix + "ffn_up.weight", weights(N_FF, N_EMBD))
        writer.add_tensor(prefix + "ffn_down.weight", weights(N_EMBD, N_FF))

    writer.write_header_to_file()
    writer.write_kv_data_to_file()
    writer.write_tensors_to_file()
    writer.close()
    tmp_path.replace(out_path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
