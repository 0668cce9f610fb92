/*
 * Lists, creates and deletes recipe files in one fixed folder under the application data folder,
 * and lists the settings file beside it. Creating and deleting first check their input, then
 * change the disk, and only then reload the registry, so that it reads the folder in its new
 * state. Checks that fail come back as errors, while a failed reload is only logged.
 */
#include "document_files/inspect/recipe_folder.hpp"

#include <sys/stat.h>

#include <system_error>

#include "document_files/inspect/log_target.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "document_files/inspect/recipe_starter.hpp"
#include "document_files/moves/root_scans.hpp"
#include "document_files/moves/system_trash.hpp"
#include "filesystem/atomic_write.hpp"
#include "filesystem/scan/file_entry_build.hpp"
#include "filesystem/scan/workspace_scan.hpp"
#include "settings/ostrel_config.hpp"
#include "util/decode_messages.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"
#include "util/white_space.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

constexpr std::string_view k_settings_file_name = "settings.yaml";

auto logger() { return log::get(k_inspect_log_target); }

// Scanning joins the given name to the data folder, so this test must come first: a name such as
// "../x" is refused before any path is built from it.
Result<void> require_recipe_folder_name(std::string_view folder_name)
{
    if (folder_name != k_recipe_folder_name)
        return fail("Not a recognized config folder: ", folder_name);
    return ok();
}

// True when the system can read metadata at `path`, links followed.
bool metadata_readable(const std::filesystem::path& path)
{
    // False for a dangling link too, since the link is followed, so "not readable" does not prove
    // that the name is free.
    struct stat metadata{};
    return ::stat(path.c_str(), &metadata) == 0;
}

// The first candidate carries no number: "my-recipe", then "my-recipe-2", "my-recipe-3"; there is
// never a "-1".
std::string candidate_stem(const std::string& slug, int number)
{
    return number == 1 ? slug : str_cat(slug, "-", number);
}

// Writes the recipe for the first free candidate name and gives its path.
Result<std::filesystem::path> write_new_recipe(const std::filesystem::path& folder, const std::string& slug,
                                               std::string_view name)
{
    AtomicWriteOptions options;
    // The test in the loop and the write are separate steps, so the write itself must refuse to
    // replace a file that appeared between them.
    options.overwrite = Overwrite::No;
    for (int number = 1; number <= k_recipe_name_attempts; ++number) {
        auto stem = candidate_stem(slug, number);
        auto target = folder / str_cat(stem, ".yaml");
        if (metadata_readable(target))
            continue;
        // The numbered stem, not the bare slug, fills the text: a second "My Recipe" goes into
        // my-recipe-2.yaml with "my-recipe-2" as its slug, while the display name stays "My
        // Recipe".
        auto written = atomic_write(target, fill_recipe_starter(stem, name), options);
        if (written)
            return target;
        // Another writer took the name between the test and the write: the next name is tried.
        if (written.error().stage == AtomicWriteStage::TargetExists)
            continue;
        // Any other write error ends the search at once; only a taken name moves on to the next
        // number.
        return fail(written.error().system_message());
    }
    return fail("Could not find a free filename for '", slug, "' (tried up to -", k_recipe_name_attempts, ")");
}

// The file on disk has already changed when this runs, so a failed load is logged and the caller
// still reports success.
void reload_registry(OstrelRegistry& registry, std::string_view warning)
{
    if (auto loaded = registry.load_all_ostrels(); !loaded)
        logger()->warn("{}{}", warning, loaded.error().message());
}

} // namespace

// The ordered JSON type keeps keys as inserted; the default one would sort them as "dirs",
// "files", "path".
nlohmann::ordered_json to_json(const ConfigFolderListing& listing)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["path"] = listing.path;
    auto files = nlohmann::ordered_json::array();
    for (const auto& file : listing.files)
        files.push_back(to_json(file));
    out["files"] = std::move(files);
    out["dirs"] = listing.dirs;
    return out;
}

Result<ConfigFolderListing> scan_config_folder(const OstrelConfig& config, std::string_view folder_name)
{
    OSTREL_TRY_VOID(require_recipe_folder_name(folder_name));
    auto folder = config.app_data_dir() / std::string(folder_name);
    ConfigFolderListing listing;
    listing.path = display_path(folder);
    if (!metadata_readable(folder))
        return listing;
    listing.files = scan_all_files(folder);
    std::error_code error;
    // A plain file under the folder's name passes the metadata test above, so the directory walk
    // needs this test of its own.
    if (std::filesystem::is_directory(folder, error))
        file_moves::collect_directories(folder, folder, listing.dirs);
    return listing;
}

Result<FileEntry> create_config_file(const OstrelConfig& config, OstrelRegistry& registry, std::string_view folder_name,
                                     std::string_view name)
{
    auto trimmed = trim_white_space(name);
    if (trimmed.empty())
        return fail("Name cannot be empty");
    OSTREL_TRY_VOID(require_recipe_folder_name(folder_name));

    auto folder = config.app_data_dir() / std::string(k_recipe_folder_name);
    std::error_code error;
    // Leaves `error` clear when the folder already exists. It runs before the slug test, so a name
    // such as "!!!" fails with the folder already made.
    std::filesystem::create_directories(folder, error);
    if (error)
        return fail(os_error(error));

    auto slug = make_recipe_slug(trimmed);
    if (slug.empty())
        return fail("Name must contain at least one alphanumeric character");

    auto target = OSTREL_TRY(write_new_recipe(folder, slug, trimmed));
    reload_registry(registry, "Registry reload after create failed: ");
    return build_file_entry(target);
}

Result<void> delete_config_file(const OstrelConfig& config, OstrelRegistry& registry, std::string_view path)
{
    const std::filesystem::path given{std::string(path)};
    struct stat metadata{};
    if (::stat(given.c_str(), &metadata) != 0 || !S_ISREG(metadata.st_mode))
        return fail("Not a file: ", display_file_name(path));

    // Resolving first means a link is judged by the file it leads to, and that file is the one
    // moved to the trash below.
    auto canonical = OSTREL_TRY(canonicalize_path(given));
    auto recipe_folder = OSTREL_TRY(canonicalize_path(config.app_data_dir())) / std::string(k_recipe_folder_name);
    // The parent must equal the recipe folder itself, so "ostrels/sub/a.yaml", whose parent is
    // "ostrels/sub", is refused. The first two tests rule out paths without a real parent, such as
    // "/", which is its own parent.
    if (!canonical.has_parent_path() || canonical.parent_path() == canonical ||
        !paths_equal(path_text(canonical.parent_path()), path_text(recipe_folder)))
        return fail("Path is not under a deletable config folder: ", path);

    OSTREL_TRY_VOID(file_moves::move_to_system_trash(canonical));
    reload_registry(registry, "Registry reload after delete failed: ");
    return ok();
}

std::vector<FileEntry> list_app_data_config_files(const OstrelConfig& config)
{
    std::vector<FileEntry> entries;
    for (auto name : {k_settings_file_name}) {
        auto file = config.app_data_dir() / std::string(name);
        // A missing file is normal and skipped silently; the warning below is for one that was
        // there but gave no entry.
        if (!metadata_readable(file))
            continue;
        auto entry = build_file_entry(file);
        if (!entry) {
            logger()->warn("Failed to stat config file {}: {}", decode::quote(file.string()), entry.error().message());
            continue;
        }
        entries.push_back(std::move(*entry));
    }
    return entries;
}

} // namespace ostrel
