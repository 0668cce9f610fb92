/*
 * Turns a row of `document_index` into a record, and a record into JSON for the page. The mapping
 * reads by position, so `DOCUMENT_INDEX_COLUMNS` and the numbers here must change together; a
 * column inserted in the middle shifts every later one. The caller runs the query and steps it to
 * the row.
 */
#include "database/records/document_index_entry.hpp"

#include "database/records/json_fields.hpp"
#include "database/records/tags_column.hpp"
#include "database/statement.hpp"

namespace ostrel {

// The first failing read returns its error at once, so a partly filled entry never reaches the
// caller.
Result<DocumentIndexEntry> document_index_row_from_sql(const Statement& row)
{
    DocumentIndexEntry entry;
    entry.id = OSTREL_TRY(row.get<std::string>(0));
    entry.file_path = OSTREL_TRY(row.get<std::string>(1));
    entry.file_name = OSTREL_TRY(row.get<std::string>(2));
    entry.file_hash = OSTREL_TRY(row.get<std::string>(3));
    // Read as 64 bits, since a file above 2,147,483,647 bytes would not fit the 32-bit type used
    // for the word count.
    entry.file_size = OSTREL_TRY(row.get<std::int64_t>(4));
    entry.file_modified_at = OSTREL_TRY(row.get<std::string>(5));
    entry.title = OSTREL_TRY(row.get<std::string>(6));
    // Asking for an optional makes NULL a normal value here; the columns read as plain types treat
    // it as an error.
    entry.category = OSTREL_TRY(row.get<std::optional<std::string>>(7));
    // Only the column read can fail. The text ["a","b"] gives two tags, [] gives an empty list,
    // and ["a",1] gives no tags at all rather than one.
    entry.tags = parse_tags_column(OSTREL_TRY(row.get<std::optional<std::string>>(8)));
    entry.summary = OSTREL_TRY(row.get<std::optional<std::string>>(9));
    entry.word_count = OSTREL_TRY(row.get<std::int32_t>(10));
    entry.index_status = OSTREL_TRY(row.get<std::string>(11));
    entry.embed_status = OSTREL_TRY(row.get<std::optional<std::string>>(12));
    entry.last_indexed_at = OSTREL_TRY(row.get<std::optional<std::string>>(13));
    entry.last_embedded_at = OSTREL_TRY(row.get<std::optional<std::string>>(14));
    entry.index_error = OSTREL_TRY(row.get<std::optional<std::string>>(15));
    entry.created_at = OSTREL_TRY(row.get<std::string>(16));
    entry.updated_at = OSTREL_TRY(row.get<std::string>(17));
    return entry;
}

nlohmann::ordered_json to_json(const DocumentIndexEntry& entry)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = entry.id;
    out["filePath"] = entry.file_path;
    out["fileName"] = entry.file_name;
    out["fileHash"] = entry.file_hash;
    out["fileSize"] = entry.file_size;
    out["fileModifiedAt"] = entry.file_modified_at;
    out["title"] = entry.title;
    out["category"] = optional_to_json(entry.category);
    // An empty list is written as [] and missing tags as null, so the two stay distinct on the
    // page.
    out["tags"] = optional_to_json(entry.tags);
    out["summary"] = optional_to_json(entry.summary);
    out["wordCount"] = entry.word_count;
    out["indexStatus"] = entry.index_status;
    out["embedStatus"] = optional_to_json(entry.embed_status);
    out["lastIndexedAt"] = optional_to_json(entry.last_indexed_at);
    out["lastEmbeddedAt"] = optional_to_json(entry.last_embedded_at);
    out["indexError"] = optional_to_json(entry.index_error);
    out["createdAt"] = entry.created_at;
    out["updatedAt"] = entry.updated_at;
    return out;
}

} // namespace ostrel
