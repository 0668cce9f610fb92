/*
 * Converts between a document's text and a record with its body, and builds records for new
 * documents. Parsing removes all white space before the body, while compose_document puts one
 * empty line there, so blank lines that begin a body do not survive a round trip.
 */
#include "filesystem/frontmatter_document.hpp"

#include "filesystem/document_id.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "util/white_space.hpp"

namespace ostrel {

Result<ParsedDocument> parse_frontmatter(std::string_view document)
{
    const std::string_view text = trim_start_white_space(document);
    // Tested apart from the split so that a missing block and an unclosed one give different
    // errors.
    if (!has_frontmatter(text))
        return fail("Document does not have frontmatter");
    auto split = split_frontmatter(text);
    if (!split)
        return fail("Frontmatter not properly closed");
    auto record = deserialize_document_frontmatter(trim_white_space(split->yaml));
    if (!record)
        return fail("Failed to parse frontmatter YAML: ", record.error().message());
    return ParsedDocument{std::move(*record), std::string(trim_start_white_space(split->rest))};
}

std::optional<ParsedDocument> try_parse_frontmatter(std::string_view document)
{
    auto parsed = parse_frontmatter(document);
    if (!parsed)
        return std::nullopt;
    return std::move(*parsed);
}

Result<std::string> render_frontmatter_block(const DocumentFrontmatter& record)
{
    auto yaml_text = OSTREL_TRY(serialize_document_frontmatter(record));
    // The closing fence is appended directly, so the serialized YAML must end with a line break.
    return str_cat("---\n", yaml_text, "---\n");
}

Result<std::string> compose_document(const DocumentFrontmatter& record, std::string_view body)
{
    auto block = OSTREL_TRY(render_frontmatter_block(record));
    return str_cat(block, "\n", body);
}

DocumentFrontmatter new_document_frontmatter()
{
    DocumentFrontmatter record;
    record.id = generate_document_id();
    record.created = now_utc();
    // Copied rather than read from the clock again, so that both times are equal.
    record.modified = record.created;
    record.status = DocumentStatus::Active;
    return record;
}

DocumentFrontmatter new_created_frontmatter(std::string title)
{
    DocumentFrontmatter record = new_document_frontmatter();
    record.title = std::move(title);
    record.source = "create";
    return record;
}

DocumentFrontmatter new_imported_frontmatter(std::string title)
{
    DocumentFrontmatter record = new_created_frontmatter(std::move(title));
    // Has to come after the call above, which sets `source` to "create".
    record.source = "import";
    return record;
}

} // namespace ostrel
