#pragma once

// Turning what a model server printed before it died into a kind of failure and a message the
// user can act on, and the other small texts of the sidecar layer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ostrel::engine {

enum class SidecarFailureKind : std::uint8_t { UnsupportedOs, MissingLibrary, OutOfMemory };

// "UnsupportedOs", "MissingLibrary" or "OutOfMemory".
std::string_view failure_kind_name(SidecarFailureKind kind);

// The first of ten ordered substring rules over the lines that decides, or none.
std::optional<SidecarFailureKind> classify_sidecar_failure(const std::vector<std::string>& lines);

// ": last output: " and the lines joined by " | ", every absolute-path argument of `args` replaced
// by its last component (so folder names stay out of messages); empty without lines.
std::string last_output_suffix(const std::vector<std::string>& lines, const std::vector<std::string>& args);

// The user's message for a classified start failure.
std::string load_failure_message(SidecarFailureKind kind, std::optional<float> memory_estimate_gb);
// The user's message for a server that ran out of memory after its start.
std::string runtime_failure_message(std::optional<float> memory_estimate_gb);

// Logs "[<label>] sidecar at <url> rejected our per-launch key (401); not the process Ostrel
// started?" and gives "The local AI engine rejected the request. Restart Ostrel.".
Error key_rejected_error(std::string_view label, std::string_view url);

// default_generation_settings.n_ctx of a /props body when it is a JSON integer 1..2^32-1.
std::optional<std::uint32_t> read_props_context(std::string_view body);

} // namespace ostrel::engine
