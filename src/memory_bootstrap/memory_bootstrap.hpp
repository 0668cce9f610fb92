#pragma once

// The memory bootstrap: a document's first memory block, asked of a model. One short
// classification call (the built-in prompt "bootstrap-memory" over the first 3000 characters of
// the body, at most 300 tokens at temperature 0.1, within a time limit of 15 seconds) gives the
// type, language, tone, a few style rules and a summary; they go into the document's front matter
// under `ostrel` and, when it has none, `summary`. The file is the only thing written: no
// database row and no event.
//
// The file is read twice: once for the excerpt, and again after the model answered, so that text
// saved meanwhile is kept. The write replaces the file atomically, and only while it is still the
// version of the second read: a save that lands between that read and the write makes the
// bootstrap fail and is kept, instead of being overwritten.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "documents/document_details_records.hpp"
#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel {
class App;
class Database;
class WriteGuard;
} // namespace ostrel

namespace ostrel::prompts {
class PromptRegistry;
}

namespace ostrel::document_memory {

inline constexpr std::chrono::milliseconds kClassificationTimeLimit{15'000};
// How much of the body the model sees, in characters (Unicode scalar values).
inline constexpr std::size_t kClassificationExcerptChars = 3000;

// The limit of the classification call. Start-up registers none, so kClassificationTimeLimit
// holds; a test registers a shorter one among the shared services.
struct ClassificationTimeLimit {
    std::chrono::milliseconds value = kClassificationTimeLimit;
};

struct MemoryBootstrapRequest {
    std::string path; // as the page holds it: used unchanged for the guard, both reads and the write
    providers::ProviderType provider = providers::ProviderType::Local;
    std::optional<std::string> auth_token;
};

struct MemoryBootstrapServices {
    App& app;
    Database& db;
    const prompts::PromptRegistry& prompts;
    const WriteGuard& guard;
};

struct MemoryBootstrapOptions {
    std::chrono::milliseconds time_limit = kClassificationTimeLimit;
    // Called after the second read, just before the write (tests change the file there).
    std::function<void()> before_write;
};

// The new memory block as the page shows it. The first failure ends the run, with these texts;
// before the write the file is untouched:
//   the write guard's refusal (nothing read, nothing sent)
//   "Failed to read file: …"                 the file, read as UTF-8 text
//   "Document is empty"                      the excerpt is only white space
//   "Failed to render system prompt: …", "Failed to render user prompt: …",
//   "bootstrap-memory prompt has no user template"
//   the provider factory's text              ("Cloud mode requires authentication token")
//   "Classification failed: …"               the model call failed
//   "Classification timed out"               no answer within the limit (the call is stopped)
//   "Invalid classification response: …"     the answer is no JSON (parse_memory_json)
//   "Failed to re-read file: …"
//   kUnreadableProperties                    a fenced front matter that does not read
//   the composer's message
//   "Failed to write: …"                     also when the file changed since the second read
// On success the reply's type, language, tone and constraints replace the stored ones, its
// summary fills an absent `summary` (an existing one stays), `modified` is set to now, and an
// empty block leaves the front matter without `ostrel`.
Result<documents::DocumentMemoryDetails> bootstrap_document_memory(const MemoryBootstrapRequest& request,
                                                                   const MemoryBootstrapServices& services,
                                                                   const MemoryBootstrapOptions& options = {});

} // namespace ostrel::document_memory
