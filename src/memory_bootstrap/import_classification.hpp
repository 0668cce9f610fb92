#pragma once

// The classification of an imported document, after the page saved it: the opening of the body
// goes to the cloud model with the prompt "bootstrap-memory", and the answer fills what the front
// matter lacks: the memory block's type, language and tone, and the `summary`. Nothing already
// there is overwritten; a block with a tone marks the document as classified, so later calls do
// nothing.
//
// The file is read twice: once for the excerpt, and again after the model answered; only the
// second reading is merged, so edits saved meanwhile stay. The new text replaces the file
// atomically and only while it is still the version of that second reading: a save that lands
// between it and the write is kept, and the command fails with "Failed to write: …".

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace ostrel {
class App;
class WriteGuard;
} // namespace ostrel

namespace ostrel::prompts {
class PromptRegistry;
}

namespace ostrel::document_memory {

inline constexpr std::chrono::milliseconds kImportClassificationTimeLimit{10'000};
inline constexpr std::size_t kImportExcerptChars = 2000;
inline constexpr std::string_view kImportClassificationLogTarget = "ostrel_lib::commands::convert";

struct ImportClassificationServices {
    App& app;
    const prompts::PromptRegistry& prompts;
    const WriteGuard& guard;
};

struct ImportClassificationOptions {
    std::chrono::milliseconds time_limit = kImportClassificationTimeLimit;
    // Called after the second read, just before the write (tests change the file there).
    std::function<void()> before_write;
};

// Nothing when the document was classified, and also when there was nothing to do (a tone is
// there already, the body is blank, the answer is no JSON, the front matter no longer reads:
// the last two logged). Fails, the file untouched, with:
//   the write guard's refusal (nothing read, nothing sent)
//   "Failed to read file: …", the front-matter parser's text ("Document does not have frontmatter")
//   "Failed to render system prompt: …", "Failed to render user prompt: …",
//   "bootstrap-memory prompt has no user template"
//   the provider factory's text ("Cloud mode requires authentication token")
//   "Classification timed out", "Classification failed: …"
//   "Failed to re-read file: …", the composer's text
//   "Failed to write: …" (also when the file changed after the second read)
Result<void> classify_imported_document(const std::string& path, const std::optional<std::string>& auth_token,
                                        const ImportClassificationServices& services,
                                        const ImportClassificationOptions& options = {});

} // namespace ostrel::document_memory
