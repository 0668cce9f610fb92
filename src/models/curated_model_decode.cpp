#include "models/curated_model_decode.hpp"

#include "models/output_type_yaml.hpp"
#include "util/decode_messages.hpp"

namespace ostrel::models {

namespace {

constexpr std::string_view kModelFields[] = {
    "id",             "display_name",       "role",           "repo",
    "revision",       "purpose",            "license",        "license_url",
    "param_billions", "active_param_billions", "context_length", "kv_bytes_per_token",
    "supports_tools", "supports_thinking",  "polish_rating",  "is_default",
    "output_capabilities", "playbook_check", "tool_schema",   "pooling",
    "dimensions",     "query_prefix",       "document_prefix", "quants",
};
// The fields without a default, in declaration order: id, display_name, role, repo, purpose,
// license, context_length, quants.
constexpr std::size_t kModelRequired[] = {0, 1, 2, 3, 5, 6, 10, 23};

constexpr std::string_view kQuantFields[] = {"quant", "file", "size_bytes", "recommended"};
constexpr std::size_t kQuantRequired[] = {0, 1, 2};

Result<std::string> read_text(const yaml::Cursor& at) { return at.read_string(); }
Result<float> read_float(const yaml::Cursor& at) { return at.read_f32(); }
Result<std::uint32_t> read_u32(const yaml::Cursor& at) { return at.read_u32(); }
Result<std::uint64_t> read_u64(const yaml::Cursor& at) { return at.read_u64(); }

Result<std::vector<OutputType>> read_output_types(const yaml::Cursor& at)
{
    auto list = OSTREL_TRY(at.read_sequence());
    std::vector<OutputType> types;
    while (auto item = OSTREL_TRY(list.next()))
        types.push_back(OSTREL_TRY(read_output_type(*item)));
    return types;
}

Result<std::vector<CuratedQuant>> read_quants(const yaml::Cursor& at)
{
    auto list = OSTREL_TRY(at.read_sequence());
    std::vector<CuratedQuant> quants;
    while (auto item = OSTREL_TRY(list.next()))
        quants.push_back(OSTREL_TRY(deserialize_curated_quant(*item)));
    return quants;
}

} // namespace

Result<std::uint8_t> read_u8(const yaml::Cursor& at)
{
    const std::uint64_t value = OSTREL_TRY(at.read_u64());
    if (value > UINT8_MAX)
        return fail(at.error(decode::invalid_value(decode::describe_unsigned(value), "u8")));
    return static_cast<std::uint8_t>(value);
}

Result<ModelRole> deserialize_model_role(const yaml::Cursor& at) { return read_enum<ModelRole>(at, kModelRoleNames); }

Result<ToolSchemaVariant> deserialize_tool_schema_variant(const yaml::Cursor& at)
{
    return read_enum<ToolSchemaVariant>(at, kToolSchemaVariantNames);
}

Result<PlaybookCheckSupport> deserialize_playbook_check_support(const yaml::Cursor& at)
{
    return read_enum<PlaybookCheckSupport>(at, kPlaybookCheckSupportNames);
}

Result<CuratedModel> deserialize_curated_model(const yaml::Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct CuratedModel", kModelFields));
    CuratedModel model;
    while (auto field = OSTREL_TRY(map.next())) {
        const yaml::Cursor& value = field->value;
        switch (field->index) {
        case 0: model.id = OSTREL_TRY(read_text(value)); break;
        case 1: model.display_name = OSTREL_TRY(read_text(value)); break;
        case 2: model.role = OSTREL_TRY(deserialize_model_role(value)); break;
        case 3: model.repo = OSTREL_TRY(read_text(value)); break;
        case 4: model.revision = OSTREL_TRY(read_text(value)); break;
        case 5: model.purpose = OSTREL_TRY(read_text(value)); break;
        case 6: model.license = OSTREL_TRY(read_text(value)); break;
        case 7: model.license_url = OSTREL_TRY(value.read_optional(read_text)); break;
        case 8: model.param_billions = OSTREL_TRY(value.read_optional(read_float)); break;
        case 9: model.active_param_billions = OSTREL_TRY(value.read_optional(read_float)); break;
        case 10: model.context_length = OSTREL_TRY(value.read_u32()); break;
        case 11: model.kv_bytes_per_token = OSTREL_TRY(value.read_optional(read_u64)); break;
        case 12: model.supports_tools = OSTREL_TRY(value.read_bool()); break;
        case 13: model.supports_thinking = OSTREL_TRY(value.read_bool()); break;
        case 14: model.polish_rating = OSTREL_TRY(value.read_optional(read_u8)); break;
        case 15: model.is_default = OSTREL_TRY(value.read_bool()); break;
        case 16: model.output_capabilities = OSTREL_TRY(value.read_optional(read_output_types)); break;
        case 17: model.playbook_check = OSTREL_TRY(value.read_optional(deserialize_playbook_check_support)); break;
        case 18: model.tool_schema = OSTREL_TRY(value.read_optional(deserialize_tool_schema_variant)); break;
        case 19: model.pooling = OSTREL_TRY(value.read_optional(read_text)); break;
        case 20: model.dimensions = OSTREL_TRY(value.read_optional(read_u32)); break;
        case 21: model.query_prefix = OSTREL_TRY(value.read_optional(read_text)); break;
        case 22: model.document_prefix = OSTREL_TRY(value.read_optional(read_text)); break;
        case 23: model.quants = OSTREL_TRY(read_quants(value)); break;
        default: OSTREL_TRY_VOID(value.skip()); // a key no field names
        }
    }
    for (std::size_t field : kModelRequired)
        OSTREL_TRY_VOID(map.require(field));
    return model;
}

Result<CuratedQuant> deserialize_curated_quant(const yaml::Cursor& at)
{
    auto map = OSTREL_TRY(at.read_map("struct CuratedQuant", kQuantFields));
    CuratedQuant quant;
    while (auto field = OSTREL_TRY(map.next())) {
        const yaml::Cursor& value = field->value;
        switch (field->index) {
        case 0: quant.quant = OSTREL_TRY(read_text(value)); break;
        case 1: quant.file = OSTREL_TRY(read_text(value)); break;
        case 2: quant.size_bytes = OSTREL_TRY(value.read_u64()); break;
        case 3: quant.recommended = OSTREL_TRY(value.read_bool()); break;
        default: OSTREL_TRY_VOID(value.skip());
        }
    }
    for (std::size_t field : kQuantRequired)
        OSTREL_TRY_VOID(map.require(field));
    return quant;
}

} // namespace ostrel::models
