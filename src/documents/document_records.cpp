#include "documents/document_records.hpp"

#include "database/statement.hpp"
#include "documents/document_statements.hpp"
#include "util/decode_messages.hpp"
#include "util/json/json_reader.hpp"

namespace ostrel::documents {
namespace {

using Reader = json::ObjectReader<nlohmann::ordered_json>;

constexpr std::string_view kCreateFields[] = {"title", "content", "contentType", "rootPath"};
constexpr std::string_view kUpdateFields[] = {"title", "content", "summary"};

Result<std::optional<std::string>> read_optional_string(const nlohmann::ordered_json& value)
{
    if (value.is_null())
        return std::optional<std::string>();
    return std::optional(OSTREL_TRY(json::read_string(value)));
}

std::string describe_optional(const std::optional<std::string>& value)
{
    return value ? "Some(" + decode::quote(*value) + ")" : "None";
}

} // namespace

Result<CreateDocument> decode_create_document(const nlohmann::ordered_json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct CreateDocument", kCreateFields));
    CreateDocument record;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: record.title = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: record.content = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: record.content_type = OSTREL_TRY(read_optional_string(member->value)); break;
        case 3: record.root_path = OSTREL_TRY(json::read_string(member->value)); break;
        default: break;
        }
    }
    OSTREL_TRY_VOID(reader.require(0));
    OSTREL_TRY_VOID(reader.require(1));
    if (value.is_array())
        OSTREL_TRY_VOID(reader.require(2));
    OSTREL_TRY_VOID(reader.require(3));
    return record;
}

Result<UpdateDocument> decode_update_document(const nlohmann::ordered_json& value)
{
    auto reader = OSTREL_TRY(Reader::open(value, "struct UpdateDocument", kUpdateFields));
    UpdateDocument record;
    while (auto member = OSTREL_TRY(reader.next())) {
        switch (member->index) {
        case 0: record.title = OSTREL_TRY(read_optional_string(member->value)); break;
        case 1: record.content = OSTREL_TRY(read_optional_string(member->value)); break;
        case 2: record.summary = OSTREL_TRY(read_optional_string(member->value)); break;
        default: break;
        }
    }
    if (value.is_array())
        OSTREL_TRY_VOID(reader.require(2));
    return record;
}

nlohmann::ordered_json to_json(const CreateDocument& record)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["title"] = record.title;
    out["content"] = record.content;
    out["contentType"] = record.content_type ? nlohmann::ordered_json(*record.content_type) : nullptr;
    out["rootPath"] = record.root_path;
    return out;
}

nlohmann::ordered_json to_json(const UpdateDocument& record)
{
    const auto optional = [](const std::optional<std::string>& value) {
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["title"] = optional(record.title);
    out["content"] = optional(record.content);
    out["summary"] = optional(record.summary);
    return out;
}

std::string describe_update_document(const UpdateDocument& update)
{
    const std::string content =
        update.content ? "Some(" + std::to_string(update.content->size()) + "chars)" : std::string("None");
    return "UpdateDocument { title: " + describe_optional(update.title) + ", content: " + content +
           ", summary: " + describe_optional(update.summary) + " }";
}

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

std::vector<StoredDocument> collect_stored_documents(Statement& rows)
{
    std::vector<StoredDocument> documents;
    for (;;) {
        const auto stepped = rows.step();
        if (!stepped || !*stepped)
            break;
        if (auto entry = document_index_row_from_sql(rows))
            documents.push_back(stored_document_from_entry(*entry, std::string()));
    }
    return documents;
}

nlohmann::ordered_json stored_documents_to_json(const std::vector<StoredDocument>& documents)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const StoredDocument& document : documents)
        out.push_back(to_json(document));
    return out;
}

} // namespace ostrel::documents
