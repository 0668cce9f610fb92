#include "downloads/embedding_length_check.hpp"

#include "models/gguf_header.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"

namespace ostrel::downloads {

Result<void> check_embedding_length(const std::filesystem::path& file, const models::ModelMetadata& record)
{
    if (record.role != models::ModelRole::Embedding || !record.dimensions)
        return {};
    const std::string name = record.display_name.empty() ? record.id : record.display_name;
    auto header = models::read_gguf_header(file);
    if (!header) {
        log::get("ostrel_lib::engine::downloader")->warn("[downloader] {}: {}", file.string(), header.error().message());
        return fail(name, " was not installed: its file could not be read as a GGUF model.");
    }
    if (!header->embedding_length)
        return fail(name, " was not installed: its file does not declare the length of its vectors.");
    if (*header->embedding_length != *record.dimensions)
        return fail(name, " was not installed: its file makes vectors of ", *header->embedding_length,
                    " dimensions, but this model's vectors have ", *record.dimensions, ".");
    return {};
}

} // namespace ostrel::downloads
