#pragma once

// What the document index keeps of a document's text: the front matter's category, summary and
// tags, and the number of words of the body. The import subsystem's document reader gives the
// same values; the index needs only these, so it reads them here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

struct DocumentTextSummary {
    std::optional<std::string> category;
    std::optional<std::string> summary;
    std::vector<std::string> tags;
    std::uint32_t word_count = 0;
};

// Reads `text` (a whole document): the text is trimmed, its front-matter block (if any) read as
// the front-matter record, and the words of the body counted as maximal runs of characters that
// are not Unicode white space. A block whose YAML does not read is logged as the warning
// "Failed to parse frontmatter: <message>" and the document is read as if it had none (its block
// lines count as words of the body). Never fails.
DocumentTextSummary summarize_document_text(std::string_view text);

// The tags as compact JSON text (["a","b"]), or nothing when there are none.
std::optional<std::string> tags_column_text(const std::vector<std::string>& tags);

} // namespace ostrel
