#pragma once

// What a GGUF file of the hub holds, told from its header before it is downloaded: its kind, name,
// architecture, quantisation and trained context, for an embedding model its pooling, width and
// whether its prefixes are known, why an embedding model cannot be used, and whether it would fit
// this machine's memory. Nothing is stored.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/memory_fit.hpp"
#include "models/gguf_classification.hpp"
#include "models/gguf_header.hpp"

namespace ostrel::downloads {

struct HubFilePreview {
    models::GgufClassification classification;
    std::string display_name;
    std::string architecture; // as the file writes it
    std::string quant;
    std::optional<std::uint32_t> context_length;
    std::optional<engine::MemoryFit> compat; // only when the file's size is known
};

// The preview of `file` of `repo` from its header; the memory fit from the size the listing gave
// (none: no fit) with the header's KV figure when it has one, against `total_gb`.
HubFilePreview make_hub_file_preview(const models::GgufHeaderInfo& header, const std::string& repo,
                                     const std::string& file, std::optional<std::uint64_t> size_bytes, float total_gb);

// {"kind", "display_name", "architecture", "quant", "context_length", "dimensions", "pooling",
// "prefixes_known", "reason", "compat"}: every key always written, null where the kind has no value.
nlohmann::ordered_json to_json(const HubFilePreview& preview);

} // namespace ostrel::downloads
