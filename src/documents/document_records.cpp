/*
 * Decodes the arguments of the create and update commands, and turns index rows into the records
 * the page receives. The argument records go through field tables that serve reading and writing
 * alike. Index rows take another path: a row is mapped to an entry, stored_document_from_entry
 * fills in the values the index does not supply, and the list is then written as JSON.
 */
#include "documents/document_records.hpp"

#include "database/statement.hpp"
#include "documents/document_statements.hpp"
#include "util/decode_messages.hpp"
#include "util/json/json_fields.hpp"

namespace ostrel::documents {
namespace {

using Json = nlohmann::ordered_json;

// Fields in declaration order, the written order too. In the array form the optional ones are
// there as well.
constexpr Field<CreateDocument, Json> kCreateFields[] = {
    member<Json, &CreateDocument::title>("title", Presence::Required),
    member<Json, &CreateDocument::content>("content", Presence::Required),
    nullable_member<Json, &CreateDocument::content_type>("contentType", Presence::InArray),
    member<Json, &CreateDocument::root_path>("rootPath", Presence::Required),
};

// In the array form all three places must be there, with null for a value that is not given:
// ["Plan", null, null] sets the title alone.
constexpr Field<UpdateDocument, Json> kUpdateFields[] = {
    nullable_member<Json, &UpdateDocument::title>("title", Presence::InArray),
    nullable_member<Json, &UpdateDocument::content>("content", Presence::InArray),
    nullable_member<Json, &UpdateDocument::summary>("summary", Presence::InArray),
};

std::string describe_optional(const std::optional<std::string>& value)
{
    return value ? "Some(" + decode::quote(*value) + ")" : "None";
}

} // namespace

Result<CreateDocument> decode_create_document(const nlohmann::ordered_json& value)
{
    return json::read_record(value, "struct CreateDocument", kCreateFields);
}

Result<UpdateDocument> decode_update_document(const nlohmann::ordered_json& value)
{
    return json::read_record(value, "struct UpdateDocument", kUpdateFields);
}

nlohmann::ordered_json to_json(const CreateDocument& record) { return json::write_fields(record, kCreateFields); }

nlohmann::ordered_json to_json(const UpdateDocument& record) { return json::write_fields(record, kUpdateFields); }

std::string describe_update_document(const UpdateDocument& update)
{
    // Takes only the size, so the text stays out of the result. The count is in bytes: "é" in
    // UTF-8 counts as 2.
    const std::string content =
        update.content ? "Some(" + std::to_string(update.content->size()) + "chars)" : std::string("None");
    return "UpdateDocument { title: " + describe_optional(update.title) + ", content: " + content +
           ", summary: " + describe_optional(update.summary) + " }";
}

// `content` is taken by value and moved in, so a caller that hands over a temporary pays for no
// copy of the text.
StoredDocument stored_document_from_entry(const DocumentIndexEntry& entry, std::string content)
{
    StoredDocument document;
    document.id = entry.id;
    document.title = entry.title;
    document.content = std::move(content);
    document.content_type = "text/markdown";
    document.summary = entry.summary;
    document.created_at = entry.created_at;
    document.updated_at = entry.updated_at;
    document.deleted_at = std::nullopt;
    document.file_path = entry.file_path;
    document.file_hash = entry.file_hash;
    document.last_synced_at = entry.updated_at;
    document.category = entry.category;
    document.status = "active";
    document.source = std::nullopt;
    return document;
}

Result<DocumentIndexEntry> fetch_document_entry(Database& database, std::string_view id)
{
    return load_document_entry(database, id);
}

// Steps before it reads, so the statement must come not yet stepped; a row it already stood on
// would be passed over.
std::vector<StoredDocument> collect_stored_documents(Statement& rows)
{
    std::vector<StoredDocument> documents;
    for (;;) {
        const auto stepped = rows.step();
        // A failed step and the end of the rows leave the loop alike, so the caller cannot tell a
        // list cut short from a complete one. The result is tested before it is dereferenced.
        if (!stepped || !*stepped)
            break;
        if (auto entry = document_index_row_from_sql(rows))
            documents.push_back(stored_document_from_entry(*entry, std::string()));
    }
    return documents;
}

nlohmann::ordered_json stored_documents_to_json(const std::vector<StoredDocument>& documents)
{
    // An explicit array, since a default-constructed value would be written as null when there are
    // no documents.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const StoredDocument& document : documents)
        out.push_back(to_json(document));
    return out;
}

} // namespace ostrel::documents
