/*
 * Fills in the missing KV-cache size of installed chat models one at a time: the listing supplies
 * the sidecar's data and the GGUF path, the header supplies the attention shape, and the rewritten
 * sidecar stores the result. A sidecar that has the value is skipped, so a repeated run works only
 * on models still without it.
 */
#include "models/kv_backfill.hpp"

#include "models/gguf_header.hpp"
#include "models/installed_models.hpp"
#include "models/kv_cache_size.hpp"
#include "models/log_targets.hpp"
#include "util/log.hpp"

namespace ostrel::models {

std::size_t backfill_kv_bytes(const std::filesystem::path& models_dir)
{
    auto logger = log::get(kInstalledLog);
    std::size_t rewritten = 0;
    for (InstalledModel& model : list_installed_models(models_dir)) {
        ModelMetadata& metadata = model.metadata;
        // Tested before the header is read, so a start with nothing to fill in opens no GGUF file
        // here.
        if (metadata.role == ModelRole::Embedding || metadata.kv_bytes_per_token)
            continue;
        auto header = read_gguf_header(model.gguf_path);
        if (!header) {
            logger->warn("[engine] kv backfill: cannot read the header of '{}' {}: {}", metadata.id, metadata.quant,
                         header.error().message());
            continue;
        }
        auto bytes = kv_bytes_per_token(*header);
        if (!bytes) {
            logger->info("[engine] kv backfill: '{}' {} has no usable attention shape in its header; keeping the heuristic",
                         metadata.id, metadata.quant);
            continue;
        }
        metadata.kv_bytes_per_token = *bytes;
        // Turns "q.gguf" back into "q.json", the sidecar the metadata came from, so the write
        // replaces that file.
        std::filesystem::path sidecar = model.gguf_path;
        sidecar.replace_extension(".json");
        if (auto written = write_model_metadata(sidecar, metadata); !written) {
            logger->warn("[engine] kv backfill: cannot rewrite {}: {}", sidecar.string(), written.error().message());
            continue;
        }
        logger->info("[engine] kv backfill: '{}' {} = {} B/token", metadata.id, metadata.quant, *bytes);
        ++rewritten;
    }
    return rewritten;
}

} // namespace ostrel::models
