#pragma once

// One new Markdown document filled from a source text, written as a new file into a chosen
// folder behind the write guard, and counted as a file the user opened.

#include <string>

#include "placeholders/new_file.hpp"
#include "placeholders/replace.hpp"
#include "util/result.hpp"

namespace ostrel {
class Runtime;
class WriteGuard;
} // namespace ostrel

namespace ostrel::placeholders {

struct FilledDocumentRequest {
    std::string source_text;
    PlaceholderValues values;
    std::string directory;
    std::string filename;
};

// In this order, the first failure ending it with nothing written: the output folder, the file
// name (trimmed from here on), the source's size, composing (on the blocking pool for a source
// over 500,000 bytes; "generate_filled_document join failed: " when that task fails), the filled
// size, the write guard, the exclusive write. Then the guard records the new file as opened.
Result<CreatedFile> generate_filled_document(const FilledDocumentRequest& request, WriteGuard& guard,
                                             Runtime& runtime);

} // namespace ostrel::placeholders
