// Reading a sidecar's JSON text into ModelMetadata.

#include <array>

#include "models/model_metadata.hpp"
#include "util/json/json_parse.hpp"
#include "util/json/json_fields.hpp"

namespace ostrel::models {

namespace {

using Json = nlohmann::ordered_json;

// The variant reader's result is cast straight to the enum, so it serves as a position in
// kModelRoleNames: "embedding" is at 1, the value of ModelRole::Embedding. The table and the enum
// must keep the same order, or sidecars would load with the wrong role.
Result<ModelRole> read_role(const Json& value)
{
    return static_cast<ModelRole>(OSTREL_TRY(json::read_variant(value, kModelRoleNames)));
}

// Keys the sidecar does not define are passed over.
constexpr Field<ModelMetadata, Json> kFields[] = {
    read_only_member<Json, &ModelMetadata::id>("id", Presence::Required),
    read_only_member<Json, &ModelMetadata::display_name>("display_name", Presence::Required),
    read_by<Json, &ModelMetadata::role, read_role>("role", Presence::Required),
    read_only_member<Json, &ModelMetadata::quant>("quant", Presence::Required),
    read_only_member<Json, &ModelMetadata::size_bytes>("size_bytes", Presence::Required),
    read_only_member<Json, &ModelMetadata::context_length>("context_length", Presence::Required),
    read_only_member<Json, &ModelMetadata::param_billions>("param_billions"),
    read_only_member<Json, &ModelMetadata::active_param_billions>("active_param_billions"),
    read_only_member<Json, &ModelMetadata::kv_bytes_per_token>("kv_bytes_per_token"),
    read_only_member<Json, &ModelMetadata::supports_tools>("supports_tools"),
    read_only_member<Json, &ModelMetadata::supports_thinking>("supports_thinking"),
    read_only_member<Json, &ModelMetadata::pooling>("pooling"),
    read_only_member<Json, &ModelMetadata::dimensions>("dimensions"),
    read_only_member<Json, &ModelMetadata::query_prefix>("query_prefix"),
    read_only_member<Json, &ModelMetadata::document_prefix>("document_prefix"),
    read_only_member<Json, &ModelMetadata::sha256>("sha256", Presence::Required),
    read_only_member<Json, &ModelMetadata::source_url>("source_url", Presence::Required),
    read_only_member<Json, &ModelMetadata::license>("license", Presence::Required),
    read_only_member<Json, &ModelMetadata::downloaded_at>("downloaded_at", Presence::Required),
};

} // namespace

// Works in two stages: the text becomes a JSON document, then kFields maps its keys to members. A
// failure in either stage returns at once, so a caller never gets half-filled metadata.
Result<ModelMetadata> parse_model_metadata(std::string_view text)
{
    const Json document = OSTREL_TRY(json::parse_strict_ordered(text));
    // Valid JSON can also be an array, a number or a string at the top; such a document is refused
    // here, before its fields are looked up.
    if (!document.is_object())
        return fail(json::mismatch(document, "struct ModelMetadata"));
    // Keys marked Presence::Required in kFields must be there. The others may be missing, and a
    // missing `supports_tools` has to read as true, the value ModelMetadata starts it with.
    return json::read_record(document, "struct ModelMetadata", kFields);
}

} // namespace ostrel::models
