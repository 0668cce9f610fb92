#pragma once

// A whole document: its front-matter record and its body, read out of a text and composed into
// one. A document written by the system reads "---\n", the record's YAML lines, "---\n", one
// empty line, then the body.

#include <optional>
#include <string>
#include <string_view>

#include "filesystem/document_frontmatter.hpp"
#include "util/result.hpp"

namespace ostrel {

struct ParsedDocument {
    DocumentFrontmatter frontmatter;
    std::string body; // the text after the closing fence, leading white space removed
};

// Reads the record and the body. Leading white space of the document is skipped first. Fails
// with "Document does not have frontmatter" when no opening fence follows, "Frontmatter not
// properly closed" when no closing fence does, and "Failed to parse frontmatter YAML: " + the
// record reader's message when the YAML (trimmed at both ends) does not read.
Result<ParsedDocument> parse_frontmatter(std::string_view document);

// The same, with any error turned into nothing.
std::optional<ParsedDocument> try_parse_frontmatter(std::string_view document);

// "---\n" + the record's YAML + "---\n". Fails only when the YAML writer refuses the record,
// with the writer's message.
Result<std::string> render_frontmatter_block(const DocumentFrontmatter& record);

// The block, one empty line, then `body` unchanged.
Result<std::string> compose_document(const DocumentFrontmatter& record, std::string_view body);

// A record with a new id, `created` and `modified` both the same instant (now, UTC), status
// "active", empty lists and nothing else.
DocumentFrontmatter new_document_frontmatter();

// The record of a document the user creates: `title` as given and `source` "create".
DocumentFrontmatter new_created_frontmatter(std::string title);

// The record of a document an import makes: `title` as given and `source` "import".
DocumentFrontmatter new_imported_frontmatter(std::string title);

} // namespace ostrel
