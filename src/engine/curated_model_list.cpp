/*
 * Joins the catalogue with the installed models and the machine's memory into the JSON listing,
 * and holds the memory estimates that listing rests on. The installed models are first indexed by
 * id and quantisation, then each catalogue entry looks itself up there while its JSON is built.
 * Catalogue models and hub files go through the same estimate but reach it with different inputs.
 * A total of 0 GB stands for unknown memory throughout.
 */
#include "engine/curated_model_list.hpp"

#include <algorithm>
#include <unordered_map>

#include "engine/chat_engine.hpp"
#include "shell/app.hpp"

namespace ostrel::engine {

namespace {

using nlohmann::ordered_json;

// The installed models by "<id>\0<quant>" (neither holds a NUL), with their sidecars' KV figures.
using InstalledIndex = std::unordered_map<std::string, std::optional<std::uint64_t>>;

// The NUL keeps pairs apart that would otherwise run together, such as "ab" + "c" and "a" + "bc".
// It needs the explicit length 1, since a view made from the bare literal would be empty.
std::string index_key(std::string_view id, std::string_view quant) { return str_cat(id, std::string_view("\0", 1), quant); }

InstalledIndex index_installed(const std::vector<InstalledModel>& installed)
{
    InstalledIndex index;
    // A model without a KV figure still gets an entry, holding an empty optional: the key's
    // presence says "downloaded", the value only refines the estimate.
    for (const auto& model : installed)
        index[index_key(model.metadata.id, model.metadata.quant)] = model.metadata.kv_bytes_per_token;
    return index;
}

ordered_json optional_f32(const std::optional<float>& value) { return value ? f32_json(*value) : ordered_json(nullptr); }

ordered_json quant_entry(const models::CuratedModel& model, const models::CuratedQuant& quant,
                         const InstalledIndex& index, float total_gb)
{
    auto found = index.find(index_key(model.id, quant.quant));
    const bool downloaded = found != index.end();
    std::optional<std::uint64_t> kv = model.kv_bytes_per_token;
    // Replaces the catalogue's figure only when the installed file has one; otherwise the
    // catalogue's stays.
    if (downloaded && found->second)
        kv = found->second;

    ordered_json entry;
    entry["quant"] = quant.quant;
    entry["size_bytes"] = quant.size_bytes;
    entry["recommended"] = quant.recommended;
    entry["downloaded"] = downloaded;
    entry["compat"] = serialize_memory_fit(make_memory_fit(curated_required_gb(model, quant, kv), total_gb));
    return entry;
}

ordered_json model_entry(const models::CuratedModel& model, const InstalledIndex& index, float total_gb)
{
    ordered_json entry;
    entry["id"] = model.id;
    entry["display_name"] = model.display_name;
    entry["role"] = models::model_role_name(model.role);
    entry["purpose"] = model.purpose;
    entry["license"] = model.license;
    entry["license_url"] = model.license_url ? ordered_json(*model.license_url) : ordered_json(nullptr);
    entry["param_billions"] = optional_f32(model.param_billions);
    if (model.active_param_billions)
        entry["active_param_billions"] = f32_json(*model.active_param_billions);
    entry["context_length"] = model.context_length;
    entry["supports_tools"] = model.supports_tools;
    entry["supports_thinking"] = model.supports_thinking;
    entry["polish_rating"] = model.polish_rating ? ordered_json(*model.polish_rating) : ordered_json(nullptr);
    entry["is_default"] = model.is_default;
    if (model.output_capabilities) {
        ordered_json names = ordered_json::array();
        for (auto type : *model.output_capabilities)
            names.push_back(models::output_type_name(type));
        entry["output_capabilities"] = std::move(names);
    }
    if (model.playbook_check)
        entry["playbook_check"] = models::kPlaybookCheckSupportNames[static_cast<std::size_t>(*model.playbook_check)];
    ordered_json quants = ordered_json::array();
    for (const auto& quant : model.quants)
        quants.push_back(quant_entry(model, quant, index, total_gb));
    entry["quants"] = std::move(quants);
    return entry;
}

} // namespace

float curated_required_gb(const models::CuratedModel& model, const models::CuratedQuant& quant,
                          std::optional<std::uint64_t> kv_bytes_per_token)
{
    return estimate_memory_gb(model.param_billions.value_or(0.0F), model.active_param_billions, quant.size_bytes,
                              quant.quant, kv_bytes_per_token, kListingContextTokens);
}

float hub_file_param_billions(std::uint64_t size_bytes, std::string_view quant)
{
    const float bits = bits_per_weight(quant);
    // Computed in double because a float cannot hold large byte counts exactly. At 4 bits per
    // weight, a file of 4,000,000,000 bytes gives 32 / 4 = 8 billion parameters; one of 40,000,000
    // bytes gives 0.08, which the floor raises to 0.1.
    const auto implied = static_cast<float>(static_cast<double>(size_bytes) * 8.0 / bits / 1e9);
    return std::max(implied, 0.1F);
}

float hub_file_required_gb(std::uint64_t size_bytes, std::string_view quant,
                           std::optional<std::uint64_t> kv_bytes_per_token)
{
    // The size has already gone into the parameter count, so it is passed as 0 with no active
    // count, and the weights are estimated from parameters and bits.
    return estimate_memory_gb(hub_file_param_billions(size_bytes, quant), std::nullopt, 0, quant, kv_bytes_per_token,
                              kListingContextTokens);
}

Result<platform::SystemMemory> machine_memory_figures(App& app)
{
    if (auto handle = app.services().try_get<ChatEngineHandle>())
        return handle->system_memory();
    return platform::read_system_memory();
}

float total_memory_gb(const Result<platform::SystemMemory>& memory)
{
    if (!memory)
        return 0.0F;
    // With 2^30 bytes to the GB, 17,179,869,184 bytes give 16.
    return static_cast<float>(memory->total_bytes) / kBytesPerGb;
}

std::optional<std::string> recommend_curated_model(const models::CuratedCatalogue& catalogue, float total_gb)
{
    auto chosen = models::recommended_tier_model(catalogue, total_gb);
    if (!chosen)
        return std::nullopt;
    const auto* model = models::find_curated_model(catalogue, *chosen);
    if (!model)
        return std::nullopt;
    // The first quantisation marked as recommended settles the answer: if it does not fit, the
    // result is none, even when a smaller one would.
    for (const auto& quant : model->quants) {
        if (!quant.recommended)
            continue;
        // Must come before the division below, as an unknown total would be the divisor.
        if (total_gb <= 0.0F)
            return std::nullopt;
        // An exact fit counts: an estimate of 8 GB on 8 GB gives 1.0 and is recommended.
        if (curated_required_gb(*model, quant, model->kv_bytes_per_token) / total_gb <= 1.0F)
            return model->id;
        return std::nullopt;
    }
    return std::nullopt;
}

nlohmann::ordered_json curated_model_list(const models::CuratedCatalogue& catalogue,
                                          const std::vector<InstalledModel>& installed, float total_gb)
{
    const auto index = index_installed(installed);
    ordered_json models = ordered_json::array();
    for (const auto& model : catalogue.models)
        models.push_back(model_entry(model, index, total_gb));
    ordered_json list;
    list["models"] = std::move(models);
    auto recommended = recommend_curated_model(catalogue, total_gb);
    list["recommended_model_id"] = recommended ? ordered_json(*recommended) : ordered_json(nullptr);
    return list;
}

} // namespace ostrel::engine
