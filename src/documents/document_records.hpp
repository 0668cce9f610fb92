#pragma once

// The records the document commands exchange with the page: the two argument records
// `CreateDocument` and `UpdateDocument`, and the answer `StoredDocument` (its JSON form is the
// database's, database/records/stored_document.hpp) built from an index row.
//
// Argument records decode by key (case-sensitive; unknown keys ignored; an optional field takes
// absence and JSON null alike) or as a JSON array of exactly their fields in declaration order.
// The decoding errors follow util/decode_messages.hpp: "missing field `title`",
// "invalid type: integer `5`, expected a string", "invalid length 3, expected struct
// CreateDocument with 4 elements", "invalid type: string \"x\", expected struct UpdateDocument".

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/records/document_index_entry.hpp"
#include "database/records/stored_document.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
class Statement;
} // namespace ostrel

namespace ostrel::documents {

// The argument `input` of `create_document`.
struct CreateDocument {
    std::string title;
    std::string content;
    std::optional<std::string> content_type; // accepted and never read: every document is Markdown
    std::string root_path;

    bool operator==(const CreateDocument&) const = default;
};

// The argument `input` of `update_document`; a record with no value at all is valid.
struct UpdateDocument {
    std::optional<std::string> title;
    std::optional<std::string> content;
    std::optional<std::string> summary;

    bool operator==(const UpdateDocument&) const = default;
};

Result<CreateDocument> decode_create_document(const nlohmann::ordered_json& value);
Result<UpdateDocument> decode_update_document(const nlohmann::ordered_json& value);

// For the command layer's argument decoding (found by argument-dependent lookup).
inline Result<CreateDocument> decode_json(const nlohmann::ordered_json& value, std::type_identity<CreateDocument>)
{
    return decode_create_document(value);
}
inline Result<UpdateDocument> decode_json(const nlohmann::ordered_json& value, std::type_identity<UpdateDocument>)
{
    return decode_update_document(value);
}

// The records' own JSON form (every key, null for an absent value), as the page sends them;
// decoding it gives the record back.
nlohmann::ordered_json to_json(const CreateDocument& record);
nlohmann::ordered_json to_json(const UpdateDocument& record);

// The record as a log line shows it, never with the document's text: the content appears as its
// length in bytes followed by "chars".
//   UpdateDocument { title: Some("Plan"), content: Some(12chars), summary: None }
std::string describe_update_document(const UpdateDocument& update);

// The page's record of an index row: the row's values, `content` as given, "text/markdown",
// status "active", `deletedAt` and `source` null, `lastSyncedAt` equal to `updatedAt`.
StoredDocument stored_document_from_entry(const DocumentIndexEntry& entry, std::string content);

// One index row by id; the database's error text unchanged ("Query returned no rows" for an id
// without a row).
Result<DocumentIndexEntry> fetch_document_entry(Database& database, std::string_view id);

// Steps through the rows of a query over DOCUMENT_INDEX_COLUMNS: each row that maps becomes a
// record with empty content, a row that does not map is left out silently, and a failure of the
// stepping itself ends the list with the records gathered so far.
std::vector<StoredDocument> collect_stored_documents(Statement& rows);

// The answer of `list_documents`: a JSON array of the records in list order ("[]" when empty).
nlohmann::ordered_json stored_documents_to_json(const std::vector<StoredDocument>& documents);

} // namespace ostrel::documents
