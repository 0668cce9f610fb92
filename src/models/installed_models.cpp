/*
 * Walks the models folder one level deep and pairs each JSON sidecar in its subfolders with the
 * GGUF file of the same stem. list_installed_models hands each subfolder to list_model_folder,
 * which decodes a sidecar through read_model_metadata before it looks for the GGUF file and
 * appends the pair to the shared result vector. Failures stay local: a bad sidecar costs one
 * entry, an unreadable subfolder only its own models.
 */
#include "models/installed_models.hpp"

#include <system_error>

#include "models/error_context.hpp"
#include "models/log_targets.hpp"
#include "models/regular_file.hpp"
#include "util/log.hpp"
#include "util/utf8.hpp"

namespace ostrel::models {

namespace {

auto logger() { return log::get(kInstalledLog); }

// The text is checked for UTF-8 before any JSON parsing, so a sidecar in another encoding is
// reported as a reading error, not a parsing error.
Result<std::string> read_utf8_file(const std::filesystem::path& path)
{
    auto text = OSTREL_TRY(read_regular_file(path, kMaxSidecarBytes));
    if (!utf8::is_valid(text))
        return fail("stream did not contain valid UTF-8");
    return text;
}

// The text after the last dot of the file name.
bool has_json_extension(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    return dot != std::string::npos && name.compare(dot + 1, std::string::npos, "json") == 0;
}

std::filesystem::path with_extension(const std::filesystem::path& path, std::string_view extension)
{
    // Keeps the name up to and including its last dot: "a.b.json" with "gguf" gives "a.b.gguf".
    // The caller has already checked that there is a dot.
    const std::string name = path.filename().string();
    return path.parent_path() / (name.substr(0, name.rfind('.') + 1) + std::string(extension));
}

void list_model_folder(const std::filesystem::path& folder, std::vector<InstalledModel>& installed)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return;
    for (auto entry = entries; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (error)
            return;
        const std::filesystem::path sidecar = entry->path();
        if (!has_json_extension(sidecar))
            continue;
        auto metadata = read_model_metadata(sidecar);
        if (!metadata) {
            logger()->warn("[engine] skipping bad model metadata: {}", metadata.error().message());
            continue;
        }
        std::filesystem::path gguf = with_extension(sidecar, "gguf");
        // Separate from the loop's `error`: a failed status check makes is_regular_file give
        // false, which skips this sidecar without ending the walk.
        std::error_code status_error;
        if (!std::filesystem::is_regular_file(gguf, status_error)) {
            logger()->warn("[engine] metadata {} has no matching GGUF \u2014 skipping", sidecar.string());
            continue;
        }
        installed.push_back({std::move(*metadata), std::move(gguf)});
    }
}

} // namespace

Result<ModelMetadata> read_model_metadata(const std::filesystem::path& path)
{
    auto text = OSTREL_TRY(context_reading_path(read_utf8_file(path), path));
    return context_parsing_path(parse_model_metadata(text), path);
}

std::vector<InstalledModel> list_installed_models(const std::filesystem::path& models_dir)
{
    std::vector<InstalledModel> installed;
    std::error_code error;
    std::filesystem::directory_iterator entries(models_dir, error);
    if (error)
        return installed;
    for (auto entry = entries; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (error)
            break;
        // An entry whose kind cannot be determined counts as no directory and is passed over, like
        // a plain file.
        std::error_code kind_error;
        if (entry->is_directory(kind_error))
            list_model_folder(entry->path(), installed);
    }
    return installed;
}

} // namespace ostrel::models
