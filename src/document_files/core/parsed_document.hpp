#pragma once

// A Markdown document read for the page: its front matter, the blocks of its body, its word
// count and the body itself. The reader never fails: a text without a usable front matter gets a
// fresh default one (a new id, created and modified now), and its whole trimmed text is the body.
//
// Blocks are read line by line ("\r\n" and "\n" alike): fenced code (a line that begins with
// three backticks opens and closes it), headings (1 to 6 "#" on the trimmed line), bullet items
// ("- ", "* ", "+ "), numbered items (digits, then ". "), quotes (">" at the very start of the
// line; consecutive quote lines form one block) and text (consecutive lines up to a blank line or
// a line of another kind).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "filesystem/document_frontmatter.hpp"
#include "shell/invocation.hpp"
#include "util/result.hpp"

namespace ostrel::document_files {

struct DocumentBlock {
    std::string block_type; // "text", "heading", "list_item", "quote" or "code"
    std::string content;
    std::int32_t depth = 0; // the heading level; 0 for other blocks

    bool operator==(const DocumentBlock&) const = default;
};

struct ParsedDocument {
    DocumentFrontmatter frontmatter;
    std::vector<DocumentBlock> blocks;
    std::uint64_t word_count = 0; // maximal runs of characters that are not Unicode white space
    std::string raw_content;      // the trimmed body the blocks were read from
};

// Reads `content` as described above. A front-matter block whose YAML does not read is logged as
// the warning "Failed to parse frontmatter: <message>" (target
// ostrel_lib::services::document_parser) and the text is read as if it had none.
ParsedDocument parse_document(std::string_view content);

// The file's text read and parsed. Fails with "stream did not contain valid UTF-8" for bytes that
// are not UTF-8, or with the system's error text when the file cannot be read.
Result<ParsedDocument> parse_document_at_path(const std::filesystem::path& path);

// The blocks of a body alone, by the rules above.
std::vector<DocumentBlock> read_document_blocks(std::string_view body);

// {"frontmatter": {id, title, created, modified, category, tags, status, source, summary,
// sourceFile, converted}, "blocks": [{blockType, content, depth}], "wordCount", "rawContent"};
// absent values are null, an empty tag list is null, times are RFC 3339 UTC with "+00:00".
nlohmann::ordered_json to_json(const ParsedDocument& document);

// to_json(parse_document(content)) as JSON text, written while it is sent, a piece of about a MiB
// at a time: a body of hundreds of MB is held once (the content given), never as a list of blocks,
// a JSON tree and its text besides.
JsonText parsed_document_json_text(std::string content);

} // namespace ostrel::document_files
