/*
 * Copies the staged pictures of one import into the "assets" folder beside a saved document, then
 * clears the staging folder. commit_import_staging checks the staging folder and the document
 * first, then walks the listing once and hands each item that passes its checks to place_picture,
 * which reads the whole source and creates the target. A return with an error leaves the staging
 * folder as it was. The call can therefore be repeated, and targets placed by an earlier call then
 * count as already present.
 */
#include "convert/staging/import_commit.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "convert/assets/image_assets.hpp"
#include "convert/staging/import_staging.hpp"
#include "util/fd_write.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::convert {

namespace {

auto logger() { return log::get("ostrel_lib::convert::staging"); }

// The name is opened relative to the folder's descriptor, so it is looked up in the folder that
// was listed. If the last component is a link, open fails rather than following it.
Result<std::string> read_staged_file(int folder_fd, const char* name)
{
    UniqueFd fd(::openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(os_error(errno));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            // A signal can interrupt read before it delivers a byte. The call is repeated, and
            // `bytes` keeps what it already holds.
            if (errno == EINTR)
                continue;
            return fail(os_error(errno));
        }
        if (got == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// Some write errors are reported only by fsync, so success is given only after it.
Result<void> write_and_flush(int fd, std::string_view bytes)
{
    OSTREL_TRY_VOID(write_all(fd, bytes));
    if (::fsync(fd) != 0)
        return fail(os_error(errno));
    return ok();
}

// One picture into the assets folder, counted in `outcome`.
void place_picture(int staging_fd, const char* name, const std::filesystem::path& staged,
                   const std::filesystem::path& target, CommitOutcome& outcome)
{
    // The source is read to its end before the target is created, so an unreadable picture leaves
    // no empty file in the assets folder.
    auto bytes = read_staged_file(staging_fd, name);
    if (!bytes) {
        logger()->warn("import commit: read {} failed: {}", display_path(staged), bytes.error().message());
        ++outcome.failed;
        return;
    }
    // O_EXCL joins the existence check and the creation into one step. A name that is already
    // taken gives EEXIST, even when it is a dangling link.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) {
            ++outcome.already_present;
            return;
        }
        logger()->warn("import commit: open {} failed: {}", display_path(target), os_error_text(errno));
        ++outcome.failed;
        return;
    }
    // The result is kept until the descriptor is closed, so both outcomes close it exactly once
    // and the unlink below comes after the close.
    auto written = write_and_flush(fd, *bytes);
    ::close(fd);
    if (!written) {
        logger()->warn("import commit: write {} failed: {}", display_path(target), written.error().message());
        // This call created the file just now: nothing of the user's is lost by removing it.
        ::unlink(target.c_str());
        ++outcome.failed;
        return;
    }
    outcome.written.push_back(target);
}

} // namespace

Result<CommitOutcome> commit_import_staging(const std::filesystem::path& app_data_dir, std::string_view id,
                                            const std::filesystem::path& md_path)
{
    const std::filesystem::path staging = import_staging_dir(app_data_dir, id);
    DIR* listing = ::opendir(staging.c_str());
    if (!listing)
        return fail("import staging not found");
    // `closer` owns the listing, and `staging_fd` is borrowed from it: it is valid until `closer`
    // is reset and must not be closed by itself.
    std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, ::closedir);
    const int staging_fd = ::dirfd(listing);

    auto document = canonicalize_path(md_path);
    if (!document)
        return fail("document not found");
    std::error_code error;
    if (!std::filesystem::is_regular_file(*document, error))
        return fail("document path is not a file");
    if (!document->has_parent_path() || document->parent_path() == *document)
        return fail("document has no parent directory");
    const std::filesystem::path assets = document->parent_path() / "assets";

    CommitOutcome outcome;
    // The folder is created for the first accepted picture, so an import without one creates no
    // "assets" folder.
    bool assets_ready = false;
    while (const dirent* item = ::readdir(listing)) {
        const std::string_view name(item->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        // Links are examined themselves rather than followed, so S_ISREG below is false for them
        // and they count as skipped. An item that cannot be examined appears in no count.
        if (::fstatat(staging_fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!utf8::is_valid(name) || !is_asset_file_name(name) || !S_ISREG(info.st_mode)) {
            ++outcome.skipped;
            continue;
        }
        if (!assets_ready) {
            std::filesystem::create_directories(assets, error);
            if (error) {
                logger()->warn("import commit: create {} failed: {}", display_path(assets), os_error_text(error));
                return fail("could not create the assets folder next to the document");
            }
            assets_ready = true;
        }
        const std::filesystem::path target = assets / std::string(name);
        // With "assets" in /docs linked to /data/pics, a target /docs/assets/x resolves to
        // /data/pics/x. Its parent differs from /docs/assets, and the commit stops before anything
        // is written there.
        const auto resolved = resolve_guard_path(target);
        if (!resolved || resolved->parent_path() != assets) {
            logger()->warn("import commit: {} does not resolve inside the assets folder; refusing", display_path(target));
            return fail("the assets folder next to the document points elsewhere");
        }
        place_picture(staging_fd, item->d_name, staging / std::string(name), target, outcome);
    }
    // Flushing the folder makes the new directory entries durable, and it comes before the staged
    // copies are removed. A folder that cannot be opened does not fail the commit.
    if (!outcome.written.empty())
        if (UniqueFd assets_fd(::open(assets.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); assets_fd.get() >= 0)
            ::fsync(assets_fd.get());
    // Only failures keep the staging folder. With 3 written, 1 already present, 2 skipped and 0
    // failed it is removed, the skipped items included. An error of the removal itself does not
    // change the outcome.
    if (outcome.failed == 0) {
        closer.reset();
        std::filesystem::remove_all(staging, error);
    }
    return outcome;
}

} // namespace ostrel::convert
