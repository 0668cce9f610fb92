#pragma once

// The curated catalogue as the model settings show it: every model with its quantisations, for
// each whether it is installed and how well it fits this machine's memory, and the one model
// recommended for the machine. Built anew on every call from the catalogue, the installed models
// and the total memory; nothing is kept.
//
// A quantisation's estimate is the memory estimate of the load at the listing context (8192
// tokens), with the installed sidecar's KV-cache figure before the catalogue's. The
// recommendation uses the catalogue's figure only, so it does not change with what is installed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/installed_model.hpp"
#include "engine/memory_fit.hpp"
#include "models/curated_catalogue.hpp"
#include "platform/system_memory.hpp"

namespace ostrel {
class App;
}

namespace ostrel::engine {

// The context the listings estimate a model's KV cache for.
inline constexpr std::uint32_t kListingContextTokens = 8192;

// The memory estimate of one catalogue quantisation in GB: the weights (the file size only for a
// model with an active parameter count and a known size, else parameters x bits / 8), the KV cache
// of 8192 tokens (exact from `kv_bytes_per_token`, else the heuristic) and 1.5 GB. A model without
// a parameter count counts as 0 billion.
float curated_required_gb(const models::CuratedModel& model, const models::CuratedQuant& quant,
                          std::optional<std::uint64_t> kv_bytes_per_token);

// The parameter count in billions that a hub GGUF file's size implies at the label's bits per
// weight: size x 8 / bits / 10^9 in 64-bit floats, made 32-bit, and at least 0.1.
float hub_file_param_billions(std::uint64_t size_bytes, std::string_view quant);

// The memory estimate of a GGUF file of the hub in GB: the parameter count its size implies at the
// label's bits per weight (at least 0.1 billion), the KV cache of 8192 tokens (exact from the
// header's figure when there is one, else the heuristic) and 1.5 GB.
float hub_file_required_gb(std::uint64_t size_bytes, std::string_view quant,
                           std::optional<std::uint64_t> kv_bytes_per_token = std::nullopt);

// The machine's memory figures as the listings read them: those of the registered chat engine (the
// query its load checks with; tests give the engine fixed figures), else /proc/meminfo.
Result<platform::SystemMemory> machine_memory_figures(App& app);

// The total physical memory of the figures in GB (2^30 bytes), in 32-bit floats; 0 when the
// query failed.
float total_memory_gb(const Result<platform::SystemMemory>& memory);

// The recommended model's id: the tier's (or the ceiling's) model when the catalogue has it with a
// recommended quantisation whose estimate is at most `total_gb`; none otherwise, and always none
// when `total_gb` is 0.
std::optional<std::string> recommend_curated_model(const models::CuratedCatalogue& catalogue, float total_gb);

// {"models": [entry...], "recommended_model_id"}. An entry has the catalogue model's "id",
// "display_name", "role", "purpose", "license", "license_url" (null when absent),
// "param_billions" (null), "active_param_billions" (left out), "context_length",
// "supports_tools", "supports_thinking", "polish_rating" (null), "is_default",
// "output_capabilities" (left out), "playbook_check" (left out) and "quants": each {"quant",
// "size_bytes", "recommended", "downloaded", "compat"}. An installed model counts for the pair of
// its metadata's id and quant; of two with the same pair the later one in `installed` counts.
nlohmann::ordered_json curated_model_list(const models::CuratedCatalogue& catalogue,
                                          const std::vector<InstalledModel>& installed, float total_gb);

} // namespace ostrel::engine
