#pragma once

// What the memory bootstrap and the classification of imported documents share: reading the
// document as UTF-8 text with the stamp of that version, the opening of its body, the request of
// the prompt "bootstrap-memory" (one user message, 300 tokens at temperature 0.1, a batch
// workload) and the model call within a time limit, stopped when the limit passes.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "filesystem/atomic_write.hpp"
#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel {
class App;
}

namespace ostrel::prompts {
class PromptRegistry;
}

namespace ostrel::document_memory {

// The whole file as UTF-8 text with its stamp, or `context` + the cause.
Result<FileSnapshot> read_document_text(const std::filesystem::path& path, std::string_view context);

// The first `limit` characters (Unicode scalar values) of `text`.
std::string_view first_chars(std::string_view text, std::size_t limit);

struct ClassificationPrompt {
    std::string system;
    std::string user;
};

// The system and user templates of "bootstrap-memory" with `content` = `excerpt`:
// "Failed to render system prompt: …", "Failed to render user prompt: …",
// "bootstrap-memory prompt has no user template".
Result<ClassificationPrompt> render_classification_prompt(const prompts::PromptRegistry& prompts, std::string_view excerpt);

providers::CompletionRequest classification_request(ClassificationPrompt prompt, providers::ProviderType provider);

// The call runs on the blocking pool; when `limit` passes first it is stopped and left to end
// there on its own ("Classification timed out"); a failed call gives "Classification failed: …".
Result<providers::CompletionResponse> classify_within(App& app, std::shared_ptr<providers::LLMProvider> provider,
                                                      providers::CompletionRequest request, std::chrono::milliseconds limit);

} // namespace ostrel::document_memory
