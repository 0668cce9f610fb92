/*
 * Creates, lists and prunes the folders in which the pictures of an import wait.
 * stage_import_assets first prunes, using the oldest-first order of list_import_staging, then
 * fills a folder under a fresh UUID and returns that id. No state is kept in memory between calls:
 * each listing reads the disk again. Ids given as text go through parse_import_id before
 * import_staging_dir joins them to the root.
 */
#include "convert/staging/import_staging.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <system_error>

#include "util/fd_write.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"
#include "util/uuid.hpp"

namespace ostrel::convert {

namespace {

constexpr const char* kLogTarget = "ostrel_lib::convert::staging";

auto logger() { return log::get(kLogTarget); }

// stat counts from the Unix epoch, while file_clock may use another one, so the value goes through
// sys_time and from_sys instead of being copied as a number.
std::filesystem::file_time_type to_file_time(const struct timespec& time)
{
    const auto since_epoch = std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    const std::chrono::sys_time<std::chrono::nanoseconds> sys_time(since_epoch);
    return std::chrono::file_clock::from_sys(sys_time);
}

// One picture into the folder: the ".part" file written, flushed, closed and renamed.
Result<void> write_staged_file(const std::filesystem::path& folder, const ImageAsset& asset)
{
    // The cut is at the last dot: "abc.png" is written as "abc.part". Assets that differ only in
    // extension share this name, which works because each is renamed before the next one is
    // opened.
    const std::string stem = asset.name.substr(0, asset.name.rfind('.'));
    const std::filesystem::path part = folder / (stem + ".part");
    {
        UniqueFd fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0)
            return fail(os_error(errno));
        OSTREL_TRY_VOID(write_all(fd.get(), asset.bytes));
        // The flush comes before the rename, so the final name does not appear before its content
        // has been handed to the disk.
        if (::fsync(fd.get()) != 0)
            return fail(os_error(errno));
    }
    // Within one folder rename replaces an existing target in one step, so two assets of the same
    // name end as one file, holding the later bytes.
    if (::rename(part.c_str(), (folder / asset.name).c_str()) != 0)
        return fail(os_error(errno));
    return ok();
}

void remove_folder_quietly(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void prune_over_cap(const std::filesystem::path& app_data_dir, const std::set<std::string>& keep_ids)
{
    const auto entries = list_import_staging(app_data_dir);
    if (entries.size() < kStagingCap)
        return;
    // Ids to keep are brought to the form that entry.id has, or the comparison below would miss
    // other spellings. A text that does not parse protects nothing.
    std::set<std::string> kept;
    for (const auto& id : keep_ids)
        if (auto canonical = parse_uuid_text(id))
            kept.insert(*canonical);
    // Leaves room for the folder about to be created: with 66 entries and a cap of 64, 66 - 63 = 3
    // are to go, and the new one makes 64 again. The early return above keeps this subtraction
    // from going below zero.
    std::size_t to_remove = entries.size() - (kStagingCap - 1);
    for (const auto& entry : entries) {
        if (to_remove == 0)
            break;
        // A kept folder does not lower `to_remove`, and neither does one whose removal fails, so
        // the loop moves on to younger entries. When too few can go, the count stays above the
        // target and the import still proceeds.
        if (kept.contains(entry.id))
            continue;
        std::error_code error;
        std::filesystem::remove_all(entry.path, error);
        if (error)
            continue;
        logger()->info("import-staging: pruned {} (over cap)", display_path(entry.path));
        --to_remove;
    }
}

} // namespace

Result<std::string> parse_import_id(std::string_view text)
{
    auto canonical = parse_uuid_text(text);
    if (!canonical || *canonical == k_nil_uuid_text)
        return fail("Invalid import id");
    return *canonical;
}

std::filesystem::path import_staging_root(const std::filesystem::path& app_data_dir)
{
    return app_data_dir / "import-staging";
}

std::filesystem::path import_staging_dir(const std::filesystem::path& app_data_dir, std::string_view id)
{
    // The id is joined as given, without a check, so callers pass the canonical form.
    return import_staging_root(app_data_dir) / std::string(id);
}

std::vector<StagingEntry> list_import_staging(const std::filesystem::path& app_data_dir)
{
    std::vector<StagingEntry> entries;
    const std::filesystem::path root = import_staging_root(app_data_dir);
    DIR* listing = ::opendir(root.c_str());
    if (!listing)
        return entries;
    std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
    const int root_fd = ::dirfd(listing);
    while (const dirent* item = ::readdir(listing)) {
        const std::string_view raw(item->d_name);
        if (raw == "." || raw == "..")
            continue;
        // The path keeps the raw bytes of the name, so a later removal reaches the actual item.
        // The lossy text serves only for parsing and display.
        const std::filesystem::path path = root / std::string(raw);
        const auto id = parse_uuid_text(utf8::to_valid_lossy(raw));
        if (!id) {
            logger()->warn("import-staging: unexpected entry {}", display_path(path));
            continue;
        }
        struct stat info {};
        // An item can disappear between readdir and this call, for instance when another import
        // prunes. It is then left out. The item's type is not looked at, so a plain file named by
        // a UUID is listed too.
        if (::fstatat(root_fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entries.push_back({path, utf8::to_valid_lossy(raw), *id, to_file_time(info.st_mtim)});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const StagingEntry& a, const StagingEntry& b) { return a.modified < b.modified; });
    return entries;
}

Result<std::string> stage_import_assets(const std::filesystem::path& app_data_dir, const std::vector<ImageAsset>& assets,
                                        const std::optional<std::set<std::string>>& keep_ids)
{
    // Pruning runs before the new folder exists, so that folder cannot be among those removed. An
    // empty set is not the same as an absent one: it prunes with nothing kept.
    if (keep_ids)
        prune_over_cap(app_data_dir, *keep_ids);
    else
        logger()->warn("import-staging: the drafts' import ids could not be read; staging without pruning");

    const std::string id = new_uuid_v4();
    const std::filesystem::path folder = import_staging_dir(app_data_dir, id);
    std::error_code error;
    // Creates the staging root as well when this is the first import.
    std::filesystem::create_directories(folder, error);
    if (error) {
        logger()->warn("import-staging: create {} failed: {}", display_path(folder), os_error_text(error));
        return fail("could not create the import staging folder");
    }
    // An empty `assets` still gives an id, naming an empty folder.
    for (const auto& asset : assets) {
        // The name is checked before a path is built from it. One refused name gives up the whole
        // import, including the pictures already written.
        if (!is_asset_file_name(asset.name)) {
            remove_folder_quietly(folder);
            return fail("refusing to stage a non-asset file name");
        }
        if (auto written = write_staged_file(folder, asset); !written) {
            logger()->warn("import-staging: write into {} failed: {}", display_path(folder), written.error().message());
            remove_folder_quietly(folder);
            return fail("could not write an image to the import staging folder");
        }
    }
    // The renames are durable only once the folder itself is flushed.
    if (UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder_fd.get() >= 0)
        ::fsync(folder_fd.get());
    return id;
}

} // namespace ostrel::convert
