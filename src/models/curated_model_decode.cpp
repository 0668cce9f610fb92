/*
 * Turns the YAML of one catalogue model, with its quants, into records. Two constant tables drive
 * the work, each entry tying a key to a member and to the way its value is read;
 * `yaml::read_record` walks them. Where a plain member read is not enough, the entry names one of
 * the small readers here, and the model's table reaches the quant's table through the reader of
 * the quant list. A failure at any depth is passed up and fails the whole model.
 */
#include "models/curated_model_decode.hpp"

#include "models/output_type_yaml.hpp"
#include "util/decode_messages.hpp"
#include "util/yaml/yaml_fields.hpp"

namespace ostrel::models {

namespace {

using yaml::Cursor;

// An empty sequence gives an empty vector, which the optional around it keeps apart from an absent
// key: measured without a reliable type, as against not measured.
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
    // The written order is kept, so of two quants with the same label find_curated_quant returns
    // the earlier.
    while (auto item = OSTREL_TRY(list.next()))
        quants.push_back(OSTREL_TRY(deserialize_curated_quant(*item)));
    return quants;
}

// None for a null value, otherwise `Read`'s reading.
template <auto Read>
auto optional_of(const Cursor& at)
{
    // `Read` is a template parameter so that `optional_of<read_u8>` is itself a plain function,
    // usable as the reader argument of `read_by` in the constant table below.
    return at.read_optional(Read);
}

} // namespace

Result<std::uint8_t> read_u8(const yaml::Cursor& at)
{
    const std::uint64_t value = OSTREL_TRY(at.read_u64());
    // Checked before the cast, which would otherwise wrap: 300 would become 44. 255 is the largest
    // value accepted, and the error is made by the cursor so that it carries the value's place.
    if (value > UINT8_MAX)
        return fail(at.error(decode::invalid_value(decode::describe_unsigned(value), "u8")));
    return static_cast<std::uint8_t>(value);
}

// The accepted texts come from the name table alone, so a new role needs its name there before a
// catalogue can use it.
Result<ModelRole> deserialize_model_role(const yaml::Cursor& at) { return read_enum<ModelRole>(at, kModelRoleNames); }

Result<ToolSchemaVariant> deserialize_tool_schema_variant(const yaml::Cursor& at)
{
    return read_enum<ToolSchemaVariant>(at, kToolSchemaVariantNames);
}

// Reached only for a value that is not null, as the table wraps this reader in `optional_of`; an
// absent entry therefore stays distinct from `unsupported`.
Result<PlaybookCheckSupport> deserialize_playbook_check_support(const yaml::Cursor& at)
{
    return read_enum<PlaybookCheckSupport>(at, kPlaybookCheckSupportNames);
}

namespace {

// Fields in declaration order; those without a default are required.
constexpr Field<CuratedModel, Cursor> kModelFields[] = {
    read_only_member<Cursor, &CuratedModel::id>("id", Presence::Required),
    read_only_member<Cursor, &CuratedModel::display_name>("display_name", Presence::Required),
    read_by<Cursor, &CuratedModel::role, deserialize_model_role>("role", Presence::Required),
    read_only_member<Cursor, &CuratedModel::repo>("repo", Presence::Required),
    read_only_member<Cursor, &CuratedModel::revision>("revision"),
    read_only_member<Cursor, &CuratedModel::purpose>("purpose", Presence::Required),
    read_only_member<Cursor, &CuratedModel::license>("license", Presence::Required),
    read_only_member<Cursor, &CuratedModel::license_url>("license_url"),
    read_only_member<Cursor, &CuratedModel::param_billions>("param_billions"),
    read_only_member<Cursor, &CuratedModel::active_param_billions>("active_param_billions"),
    read_only_member<Cursor, &CuratedModel::context_length>("context_length", Presence::Required),
    read_only_member<Cursor, &CuratedModel::kv_bytes_per_token>("kv_bytes_per_token"),
    read_only_member<Cursor, &CuratedModel::supports_tools>("supports_tools"),
    read_only_member<Cursor, &CuratedModel::supports_thinking>("supports_thinking"),
    read_by<Cursor, &CuratedModel::polish_rating, optional_of<read_u8>>("polish_rating"),
    read_only_member<Cursor, &CuratedModel::is_default>("is_default"),
    read_by<Cursor, &CuratedModel::output_capabilities, optional_of<read_output_types>>("output_capabilities"),
    read_by<Cursor, &CuratedModel::playbook_check, optional_of<deserialize_playbook_check_support>>("playbook_check"),
    read_by<Cursor, &CuratedModel::tool_schema, optional_of<deserialize_tool_schema_variant>>("tool_schema"),
    read_only_member<Cursor, &CuratedModel::pooling>("pooling"),
    read_only_member<Cursor, &CuratedModel::dimensions>("dimensions"),
    read_only_member<Cursor, &CuratedModel::query_prefix>("query_prefix"),
    read_only_member<Cursor, &CuratedModel::document_prefix>("document_prefix"),
    read_by<Cursor, &CuratedModel::quants, read_quants>("quants", Presence::Required),
};

// `size_bytes` is required although the member starts at 0, so a forgotten size is an error and
// not a file of no bytes. A missing `recommended` means false.
constexpr Field<CuratedQuant, Cursor> kQuantFields[] = {
    read_only_member<Cursor, &CuratedQuant::quant>("quant", Presence::Required),
    read_only_member<Cursor, &CuratedQuant::file>("file", Presence::Required),
    read_only_member<Cursor, &CuratedQuant::size_bytes>("size_bytes", Presence::Required),
    read_only_member<Cursor, &CuratedQuant::recommended>("recommended"),
};

} // namespace

Result<CuratedModel> deserialize_curated_model(const Cursor& at)
{
    // Optional keys that are missing leave the member's initialiser in place: `revision` stays
    // "main" and `supports_tools` stays true. A new member needs an entry in the table, or its key
    // is skipped as unknown.
    return yaml::read_record(at, "struct CuratedModel", kModelFields);
}

Result<CuratedQuant> deserialize_curated_quant(const Cursor& at)
{
    // Also called for each item of a model's `quants`, so a quant is read by the same rules alone
    // or inside a model.
    return yaml::read_record(at, "struct CuratedQuant", kQuantFields);
}

} // namespace ostrel::models
