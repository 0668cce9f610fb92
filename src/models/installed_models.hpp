#pragma once

// The models installed in the models folder: `<models>/<id>/<quant>.gguf` with its sidecar
// `<quant>.json` beside it. The folder is the truth; nothing is kept between listings.

#include <filesystem>
#include <vector>

#include "models/model_metadata.hpp"

namespace ostrel::models {

// The largest sidecar read; real ones are well below a kilobyte.
inline constexpr std::uint64_t kMaxSidecarBytes = 1u << 20;

struct InstalledModel {
    ModelMetadata metadata;
    std::filesystem::path gguf_path; // the sidecar's path with "json" replaced by "gguf"
};

// Every readable sidecar (a file with the extension exactly "json") in the subfolders of
// `models_dir` (links to folders count) whose GGUF file exists, in the file system's order,
// neither sorted nor de-duplicated. Never fails: a missing or unreadable folder lists as empty
// without a message; a sidecar that cannot be read or decoded is skipped with the warning
// "[engine] skipping bad model metadata: reading|parsing <path>: <cause>", one without its GGUF
// file with "[engine] metadata <path> has no matching GGUF — skipping" (target kInstalledLog).
// The `id` and `quant` inside a sidecar are never compared with the file names.
std::vector<InstalledModel> list_installed_models(const std::filesystem::path& models_dir);

// Reads and decodes one sidecar, with the context "reading <path>: " or "parsing <path>: ".
Result<ModelMetadata> read_model_metadata(const std::filesystem::path& path);

} // namespace ostrel::models
