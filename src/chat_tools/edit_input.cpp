#include "chat_tools/edit_input.hpp"

#include "chat_tools/record_reader.hpp"

namespace ostrel::chat_tools {

namespace {

using records::Json;
using records::open_object;

constexpr std::string_view kInputFields[] = {"operations"};
constexpr std::string_view kActions[] = {"replace", "insert", "delete"};
constexpr std::string_view kReplaceFields[] = {"find", "replace", "match_all", "case_sensitive"};
constexpr std::string_view kInsertFields[] = {"position", "content"};
constexpr std::string_view kDeleteFields[] = {"find", "match_all"};

Result<ReplaceOperation> read_replace(const Json& value)
{
    auto object = OSTREL_TRY(open_object(value, "struct variant EditOperation::Replace", kReplaceFields));
    ReplaceOperation operation;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: operation.find = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: operation.replace = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: operation.match_all = OSTREL_TRY(json::read_bool(member->value)); break;
        case 3: operation.case_sensitive = OSTREL_TRY(json::read_bool(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    OSTREL_TRY_VOID(object.require(1));
    return operation;
}

Result<InsertOperation> read_insert(const Json& value)
{
    auto object = OSTREL_TRY(open_object(value, "struct variant EditOperation::Insert", kInsertFields));
    InsertOperation operation;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: operation.position = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: operation.content = OSTREL_TRY(json::read_string(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    OSTREL_TRY_VOID(object.require(1));
    return operation;
}

Result<DeleteOperation> read_delete(const Json& value)
{
    auto object = OSTREL_TRY(open_object(value, "struct variant EditOperation::Delete", kDeleteFields));
    DeleteOperation operation;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: operation.find = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: operation.match_all = OSTREL_TRY(json::read_bool(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    return operation;
}

// The tag is found first, wherever it stands; then the variant reads the object's other keys.
Result<EditOperation> read_operation(const Json& value)
{
    if (!value.is_object())
        return fail(json::mismatch(value, "internally tagged enum EditOperation"));
    const auto tag = value.find("action");
    if (tag == value.end())
        return fail(decode::missing_field("action"));
    if (!tag->is_string())
        return fail(json::mismatch(*tag, "variant identifier"));
    switch (OSTREL_TRY(json::read_variant(*tag, kActions))) {
    case 0: return EditOperation(OSTREL_TRY(read_replace(value)));
    case 1: return EditOperation(OSTREL_TRY(read_insert(value)));
    default: return EditOperation(OSTREL_TRY(read_delete(value)));
    }
}

} // namespace

Result<EditDocumentInput> read_edit_document_input(const nlohmann::ordered_json& value)
{
    const Json sorted = records::sorted(value);
    auto object = OSTREL_TRY(open_object(sorted, "struct EditDocumentInput", kInputFields));
    EditDocumentInput input;
    while (auto member = OSTREL_TRY(object.next())) {
        if (member->index == 0)
            input.operations = OSTREL_TRY(records::read_list(member->value, read_operation));
    }
    OSTREL_TRY_VOID(object.require(0));
    return input;
}

} // namespace ostrel::chat_tools
