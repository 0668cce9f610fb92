#include "downloads/hub_file_preview.hpp"

#include <limits>

#include "downloads/local_names.hpp"
#include "engine/curated_model_list.hpp"
#include "models/kv_cache_size.hpp"
#include "models/model_display_name.hpp"

namespace ostrel::downloads {

namespace {

using nlohmann::ordered_json;

std::string_view last_component(std::string_view path)
{
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

HubFilePreview make_hub_file_preview(const models::GgufHeaderInfo& header, const std::string& repo,
                                     const std::string& file, std::optional<std::uint64_t> size_bytes, float total_gb)
{
    HubFilePreview preview;
    preview.classification = models::classify_gguf_model(header, repo);
    preview.display_name = models::model_display_name(header.name, repo);
    preview.architecture = header.architecture;
    preview.quant = quant_from_file_name(last_component(file));
    if (header.context_length && *header.context_length != 0 &&
        *header.context_length <= std::numeric_limits<std::uint32_t>::max())
        preview.context_length = static_cast<std::uint32_t>(*header.context_length);
    if (size_bytes)
        preview.compat = engine::make_memory_fit(
            engine::hub_file_required_gb(*size_bytes, preview.quant, models::kv_bytes_per_token(header)), total_gb);
    return preview;
}

ordered_json to_json(const HubFilePreview& preview)
{
    const auto* embedding = std::get_if<models::EmbeddingModelKind>(&preview.classification);
    const auto* unusable = std::get_if<models::UnusableEmbeddingKind>(&preview.classification);
    ordered_json json;
    json["kind"] = models::classification_kind_name(preview.classification);
    json["display_name"] = preview.display_name;
    json["architecture"] = preview.architecture;
    json["quant"] = preview.quant;
    json["context_length"] = preview.context_length ? ordered_json(*preview.context_length) : ordered_json(nullptr);
    json["dimensions"] = embedding ? ordered_json(embedding->dimensions) : ordered_json(nullptr);
    json["pooling"] = embedding ? ordered_json(embedding->pooling) : ordered_json(nullptr);
    json["prefixes_known"] = embedding ? ordered_json(embedding->prefixes_known) : ordered_json(nullptr);
    json["reason"] = unusable ? ordered_json(unusable->reason) : ordered_json(nullptr);
    json["compat"] = preview.compat ? engine::serialize_memory_fit(*preview.compat) : ordered_json(nullptr);
    return json;
}

} // namespace ostrel::downloads
