#pragma once

// One picture of the local chat engine for the page: its health, the model the chat server runs
// with its capabilities, the installed chat models, the preferred model when it is installed, and
// the last error. Only reads: each value under the engine's own lock for it, so a report taken
// while a load runs may mix values from before and after it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/chat_engine.hpp"
#include "util/result.hpp"

namespace ostrel {

class Database;

namespace engine {

// The running chat model as the page sees it.
struct LoadedModel {
    std::string id;
    std::string display_name;
    std::uint32_t context_length = 0; // the context the server enforces
    std::optional<float> param_billions;
    std::optional<float> active_param_billions;
    std::string base_url;
};

LoadedModel loaded_model_from(const RunningChatModel& running);
// {"id", "display_name", "context_length", "param_billions" (null when unknown),
// "active_param_billions" (left out when unknown), "base_url"}.
nlohmann::ordered_json to_json(const LoadedModel& model);

struct EngineCapabilities {
    bool supports_tools = false;
    bool supports_thinking = false;
    std::uint32_t context_length = 0;
};

// One installed chat model.
struct EngineModelEntry {
    std::string id;
    std::string display_name;
    std::string quant;
    std::uint64_t size_bytes = 0; // as recorded in the sidecar
    std::uint32_t context_length = 0;
    std::optional<float> param_billions;
    std::optional<std::string> path; // the GGUF file; backslashes are file-name characters here
};

struct PreferredModel {
    std::string id;
    std::string display_name;
};

struct EngineStatusReport {
    EngineHealth health = EngineHealth::Stopped;
    std::optional<LoadedModel> current_model;
    std::optional<EngineCapabilities> capabilities;
    std::vector<EngineModelEntry> models;
    std::optional<PreferredModel> preferred_model;
    std::optional<std::string> last_error;
};

// {"backend": "llamacpp", "health", "current_model", "capabilities", "models", "preferred_model",
// "last_error"}: every key always written, null for an absent value.
nlohmann::ordered_json to_json(const EngineStatusReport& report);

// The first entry whose id equals `preferred_id` byte for byte, or none.
std::optional<PreferredModel> find_preferred_model(const std::optional<std::string>& preferred_id,
                                                   const std::vector<EngineModelEntry>& models);

// The report. The preferred model is the setting `local_chat_model` (an unreadable row, none or
// an empty value give none); the health is unhealthy as soon as the recorded server's process has
// ended. Capabilities are none when the running model is no longer among the installed chat
// models. Fails only when the models folder cannot be resolved ("resolving app data dir").
Result<EngineStatusReport> engine_status_report(const ChatEngineHandle& handle, Database& database);

} // namespace engine
} // namespace ostrel
