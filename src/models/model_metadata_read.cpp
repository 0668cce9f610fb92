// Reading a sidecar's JSON text into ModelMetadata.

#include <array>

#include "models/model_metadata.hpp"
#include "util/json/json_parse.hpp"
#include "util/json/json_reader.hpp"

namespace ostrel::models {

namespace {

using Json = nlohmann::ordered_json;

enum Field : std::size_t {
    kId,
    kDisplayName,
    kRole,
    kQuant,
    kSizeBytes,
    kContextLength,
    kParamBillions,
    kActiveParamBillions,
    kKvBytesPerToken,
    kSupportsTools,
    kSupportsThinking,
    kPooling,
    kDimensions,
    kQueryPrefix,
    kDocumentPrefix,
    kSha256,
    kSourceUrl,
    kLicense,
    kDownloadedAt,
};

constexpr std::string_view kFields[] = {
    "id",           "display_name",     "role",         "quant",         "size_bytes",
    "context_length", "param_billions", "active_param_billions", "kv_bytes_per_token", "supports_tools",
    "supports_thinking", "pooling",     "dimensions",   "query_prefix",  "document_prefix",
    "sha256",       "source_url",       "license",      "downloaded_at",
};

constexpr Field kRequired[] = {kId,     kDisplayName, kRole,      kQuant,   kSizeBytes,
                               kContextLength, kSha256, kSourceUrl, kLicense, kDownloadedAt};

Result<ModelRole> read_role(const Json& value)
{
    return static_cast<ModelRole>(OSTREL_TRY(json::read_variant(value, kModelRoleNames)));
}

} // namespace

Result<ModelMetadata> parse_model_metadata(std::string_view text)
{
    const Json document = OSTREL_TRY(json::parse_strict_ordered(text));
    if (!document.is_object())
        return fail(json::mismatch(document, "struct ModelMetadata"));
    auto object = OSTREL_TRY(json::ObjectReader<Json>::open(document, "struct ModelMetadata", kFields));
    ModelMetadata metadata;
    while (auto member = OSTREL_TRY(object.next())) {
        const Json& value = member->value;
        switch (member->index) {
        case kId: metadata.id = OSTREL_TRY(json::read_string(value)); break;
        case kDisplayName: metadata.display_name = OSTREL_TRY(json::read_string(value)); break;
        case kRole: metadata.role = OSTREL_TRY(read_role(value)); break;
        case kQuant: metadata.quant = OSTREL_TRY(json::read_string(value)); break;
        case kSizeBytes: metadata.size_bytes = OSTREL_TRY(json::read_u64(value)); break;
        case kContextLength: metadata.context_length = OSTREL_TRY(json::read_u32(value)); break;
        case kParamBillions: metadata.param_billions = OSTREL_TRY(json::read_optional(&value, json::read_f32<Json>)); break;
        case kActiveParamBillions:
            metadata.active_param_billions = OSTREL_TRY(json::read_optional(&value, json::read_f32<Json>));
            break;
        case kKvBytesPerToken:
            metadata.kv_bytes_per_token = OSTREL_TRY(json::read_optional(&value, json::read_u64<Json>));
            break;
        case kSupportsTools: metadata.supports_tools = OSTREL_TRY(json::read_bool(value)); break;
        case kSupportsThinking: metadata.supports_thinking = OSTREL_TRY(json::read_bool(value)); break;
        case kPooling: metadata.pooling = OSTREL_TRY(json::read_optional(&value, json::read_string<Json>)); break;
        case kDimensions: metadata.dimensions = OSTREL_TRY(json::read_optional(&value, json::read_u32<Json>)); break;
        case kQueryPrefix: metadata.query_prefix = OSTREL_TRY(json::read_optional(&value, json::read_string<Json>)); break;
        case kDocumentPrefix:
            metadata.document_prefix = OSTREL_TRY(json::read_optional(&value, json::read_string<Json>));
            break;
        case kSha256: metadata.sha256 = OSTREL_TRY(json::read_string(value)); break;
        case kSourceUrl: metadata.source_url = OSTREL_TRY(json::read_string(value)); break;
        case kLicense: metadata.license = OSTREL_TRY(json::read_string(value)); break;
        case kDownloadedAt: metadata.downloaded_at = OSTREL_TRY(json::read_string(value)); break;
        default: break; // a key the sidecar does not define
        }
    }
    for (Field field : kRequired)
        OSTREL_TRY_VOID(object.require(field));
    return metadata;
}

} // namespace ostrel::models
