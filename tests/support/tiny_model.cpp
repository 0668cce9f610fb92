/*
 * Hands out the paths compiled in by the build and installs one of the two tiny models into a
 * models folder. The install copies the GGUF first and then writes a JSON file beside it, built
 * from the install options and the size of the copy.
 */
#include "support/tiny_model.hpp"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace ostrel::testing {

std::filesystem::path llama_server_binary() { return OSTREL_LLAMA_SERVER_PATH; }

std::filesystem::path tiny_model_gguf() { return OSTREL_TINY_MODEL_PATH; }

std::filesystem::path tiny_ending_model_gguf() { return OSTREL_TINY_ENDING_MODEL_PATH; }

std::filesystem::path sidecar_parent_binary() { return OSTREL_SIDECAR_PARENT_PATH; }

std::filesystem::path install_tiny_model(const std::filesystem::path& models_dir, const TinyModelInstall& install)
{
    auto folder = models_dir / install.id;
    std::filesystem::create_directories(folder);
    auto gguf = folder / "F16.gguf";
    // Without overwrite_existing, a second install under the same id would throw; with it, the
    // model and its metadata are replaced, for example to switch to the twin that ends its
    // answers.
    std::filesystem::copy_file(install.ends_answers ? tiny_ending_model_gguf() : tiny_model_gguf(), gguf, std::filesystem::copy_options::overwrite_existing);

    nlohmann::ordered_json sidecar;
    sidecar["id"] = install.id;
    sidecar["display_name"] = "Tiny " + install.id;
    sidecar["role"] = install.role;
    sidecar["quant"] = "F16";
    sidecar["size_bytes"] = std::filesystem::file_size(gguf);
    sidecar["context_length"] = install.context_length;
    // An unset parameter count is written as an explicit null, while an unset pooling or prefix
    // below leaves its key out altogether.
    if (install.param_billions)
        sidecar["param_billions"] = *install.param_billions;
    else
        sidecar["param_billions"] = nullptr;
    sidecar["supports_tools"] = false;
    sidecar["supports_thinking"] = false;
    if (install.pooling)
        sidecar["pooling"] = *install.pooling;
    if (install.query_prefix)
        sidecar["query_prefix"] = *install.query_prefix;
    if (install.document_prefix)
        sidecar["document_prefix"] = *install.document_prefix;
    sidecar["sha256"] = "";
    sidecar["source_url"] = "";
    sidecar["license"] = "MIT";
    sidecar["downloaded_at"] = "2026-01-01T00:00:00Z";
    std::ofstream out(folder / "F16.json", std::ios::trunc);
    out << sidecar.dump(2);
    if (!out)
        throw std::runtime_error("writing the tiny model's sidecar failed");
    return gguf;
}

} // namespace ostrel::testing
