#pragma once

namespace ostrel::models {

// The installed models: the listing's skipped sidecars and the start-up KV backfill.
inline constexpr const char* kInstalledLog = "ostrel_lib::engine::installed";

} // namespace ostrel::models
