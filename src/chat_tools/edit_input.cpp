/*
 * Reads the JSON input of a document edit into typed operations. The top-level record hands each
 * element of its list to read_operation, which picks one of three field tables by the element's
 * "action" and wraps the record read in an EditOperation. Failures travel back as Result values.
 */
#include "chat_tools/edit_input.hpp"

#include "chat_tools/record_reader.hpp"

namespace ostrel::chat_tools {

namespace {

using records::Json;

// The order is tied to the case numbers in read_operation. A new word needs its own case there, or
// it would fall to the default and be read as a deletion.
constexpr std::string_view kActions[] = {"replace", "insert", "delete"};

// Fields in declaration order: the order in which missing ones are named.
constexpr Field<ReplaceOperation, Json> kReplaceFields[] = {
    read_only_member<Json, &ReplaceOperation::find>("find", Presence::Required),
    read_only_member<Json, &ReplaceOperation::replace>("replace", Presence::Required),
    read_only_member<Json, &ReplaceOperation::match_all>("match_all"),
    read_only_member<Json, &ReplaceOperation::case_sensitive>("case_sensitive"),
};

constexpr Field<InsertOperation, Json> kInsertFields[] = {
    read_only_member<Json, &InsertOperation::position>("position", Presence::Required),
    read_only_member<Json, &InsertOperation::content>("content", Presence::Required),
};

// Unlike a replacement, a deletion has no case_sensitive field.
constexpr Field<DeleteOperation, Json> kDeleteFields[] = {
    read_only_member<Json, &DeleteOperation::find>("find", Presence::Required),
    read_only_member<Json, &DeleteOperation::match_all>("match_all"),
};

Result<ReplaceOperation> read_replace(const Json& value)
{
    return records::read_record(value, "struct variant EditOperation::Replace", kReplaceFields);
}

Result<InsertOperation> read_insert(const Json& value)
{
    return records::read_record(value, "struct variant EditOperation::Insert", kInsertFields);
}

Result<DeleteOperation> read_delete(const Json& value)
{
    return records::read_record(value, "struct variant EditOperation::Delete", kDeleteFields);
}

// The tag is found first, wherever it stands; then the variant reads the object's other keys.
Result<EditOperation> read_operation(const Json& value)
{
    // Looking up a key in a non-object finds nothing, so without this test an array would be
    // reported as lacking "action" instead of having the wrong type.
    if (!value.is_object())
        return fail(json::mismatch(value, "internally tagged enum EditOperation"));
    const auto tag = value.find("action");
    if (tag == value.end())
        return fail(decode::missing_field("action"));
    if (!tag->is_string())
        return fail(json::mismatch(*tag, "variant identifier"));
    // For "insert" the index is 1, so read_insert receives the whole object, tag included.
    switch (OSTREL_TRY(json::read_variant(*tag, kActions))) {
    case 0: return EditOperation(OSTREL_TRY(read_replace(value)));
    case 1: return EditOperation(OSTREL_TRY(read_insert(value)));
    default: return EditOperation(OSTREL_TRY(read_delete(value)));
    }
}

} // namespace

Result<EditDocumentInput> read_edit_document_input(const nlohmann::ordered_json& value)
{
    static constexpr Field<EditDocumentInput, Json> kInputFields[] = {
        read_by<Json, &EditDocumentInput::operations, records::list_of<read_operation>>("operations", Presence::Required),
    };
    // The input goes through records::sorted once, here, and the nested readers then all work on
    // Json.
    return records::read_record(records::sorted(value), "struct EditDocumentInput", kInputFields);
}

} // namespace ostrel::chat_tools
