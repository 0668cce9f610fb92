#include "engine/engine_status_report.hpp"

#include "engine/chat_engine_settings.hpp"
#include "engine/memory_fit.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::engine {

namespace {

using nlohmann::ordered_json;

ordered_json optional_f32(const std::optional<float>& value) { return value ? f32_json(*value) : ordered_json(nullptr); }

ordered_json to_json(const EngineCapabilities& capabilities)
{
    ordered_json json;
    json["supports_tools"] = capabilities.supports_tools;
    json["supports_thinking"] = capabilities.supports_thinking;
    json["context_length"] = capabilities.context_length;
    return json;
}

ordered_json to_json(const EngineModelEntry& entry)
{
    ordered_json json;
    json["id"] = entry.id;
    json["display_name"] = entry.display_name;
    json["quant"] = entry.quant;
    json["size_bytes"] = entry.size_bytes;
    json["context_length"] = entry.context_length;
    json["param_billions"] = optional_f32(entry.param_billions);
    json["downloaded"] = true;
    if (entry.path)
        json["path"] = *entry.path;
    return json;
}

ordered_json to_json(const PreferredModel& model)
{
    ordered_json json;
    json["id"] = model.id;
    json["display_name"] = model.display_name;
    return json;
}

template <class Record>
ordered_json optional_json(const std::optional<Record>& record)
{
    return record ? to_json(*record) : ordered_json(nullptr);
}

EngineModelEntry model_entry(const InstalledModel& model)
{
    const auto& metadata = model.metadata;
    return EngineModelEntry{metadata.id,
                            metadata.display_name,
                            metadata.quant,
                            metadata.size_bytes,
                            metadata.context_length,
                            metadata.param_billions,
                            normalize_path_string(model.gguf_path.string())};
}

} // namespace

LoadedModel loaded_model_from(const RunningChatModel& running)
{
    return LoadedModel{running.model_id,       running.display_name,          running.n_ctx,
                       running.param_billions, running.active_param_billions, running.base_url};
}

ordered_json to_json(const LoadedModel& model)
{
    ordered_json json;
    json["id"] = model.id;
    json["display_name"] = model.display_name;
    json["context_length"] = model.context_length;
    json["param_billions"] = optional_f32(model.param_billions);
    if (model.active_param_billions)
        json["active_param_billions"] = f32_json(*model.active_param_billions);
    json["base_url"] = model.base_url;
    return json;
}

ordered_json to_json(const EngineStatusReport& report)
{
    ordered_json json;
    json["backend"] = "llamacpp";
    json["health"] = engine_health_name(report.health);
    json["current_model"] = optional_json(report.current_model);
    json["capabilities"] = optional_json(report.capabilities);
    ordered_json models = ordered_json::array();
    for (const auto& entry : report.models)
        models.push_back(to_json(entry));
    json["models"] = std::move(models);
    json["preferred_model"] = optional_json(report.preferred_model);
    json["last_error"] = report.last_error ? ordered_json(*report.last_error) : ordered_json(nullptr);
    return json;
}

std::optional<PreferredModel> find_preferred_model(const std::optional<std::string>& preferred_id,
                                                   const std::vector<EngineModelEntry>& models)
{
    if (!preferred_id)
        return std::nullopt;
    for (const auto& entry : models)
        if (entry.id == *preferred_id)
            return PreferredModel{entry.id, entry.display_name};
    return std::nullopt;
}

Result<EngineStatusReport> engine_status_report(const ChatEngineHandle& handle, Database& database)
{
    auto installed = handle.installed_chat_models();
    if (!installed)
        return fail("resolving app data dir");

    EngineStatusReport report;
    for (const auto& model : *installed)
        report.models.push_back(model_entry(model));

    if (auto running = handle.running_server_snapshot()) {
        report.current_model = loaded_model_from(*running);
        // The model's files may have gone while it runs: then it has no capabilities to show.
        for (const auto& model : *installed)
            if (model.metadata.id == running->model_id) {
                report.capabilities = EngineCapabilities{model.metadata.supports_tools, model.metadata.supports_thinking,
                                                         running->n_ctx};
                break;
            }
    }
    report.preferred_model = find_preferred_model(read_local_chat_model(database), report.models);
    report.health = handle.current_engine_health();
    report.last_error = handle.engine_status_snapshot().error;
    return report;
}

} // namespace ostrel::engine
