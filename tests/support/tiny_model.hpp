#pragma once

// The local engine in tests: the llama-server of the build and a tiny random-weight model (a few
// MB, made at build time from the vocabulary-only GGUF of the same llama.cpp source), installed
// with its metadata sidecar in a models folder of the test's own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ostrel::testing {

// The build's llama-server (beside build/ostrel).
std::filesystem::path llama_server_binary();

// The program that starts one sidecar and waits to be killed:
// ostrel_sidecar_parent <data folder> <llama-server> <model.gguf>, printing "sidecar pid <pid>".
std::filesystem::path sidecar_parent_binary();

// The tiny model's GGUF file in the build folder.
std::filesystem::path tiny_model_gguf();

// Its twin that answers every prompt with kTinyEndingAnswer and ends (finish reason "stop"), for
// tests that need a whole answer; the random one almost always runs to the token limit.
std::filesystem::path tiny_ending_model_gguf();
inline constexpr const char* kTinyEndingAnswer = "The text reads well.";

struct TinyModelInstall {
    std::string id = "tiny-embed";
    std::string role = "embedding"; // or "chat"
    std::optional<std::string> pooling;
    std::optional<std::string> query_prefix;
    std::optional<std::string> document_prefix;
    std::uint32_t context_length = 8192; // the metadata's; the file's own header says 8192 as well
    std::optional<float> param_billions = 0.002F;
    bool ends_answers = false; // install the twin that ends its answers
};

// Copies the tiny model to `<models_dir>/<id>/F16.gguf` and writes its sidecar `F16.json` beside
// it. Returns the GGUF path.
std::filesystem::path install_tiny_model(const std::filesystem::path& models_dir, const TinyModelInstall& install = {});

} // namespace ostrel::testing
