#pragma once

// The start-up KV backfill: chat models installed before the system recorded their KV-cache size
// gain it, read from their GGUF headers, so that later memory estimates use the real figure.

#include <cstddef>
#include <filesystem>

namespace ostrel::models {

// For every installed chat model whose sidecar lacks `kv_bytes_per_token`: reads the GGUF header,
// computes the size and rewrites the sidecar with it (every other field as read). Gives the number
// of sidecars rewritten. Never fails: a header that cannot be read, a header without a usable
// attention shape and a failed rewrite are logged (target kInstalledLog) and that model is tried
// again at the next start.
std::size_t backfill_kv_bytes(const std::filesystem::path& models_dir);

} // namespace ostrel::models
