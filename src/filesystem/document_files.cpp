/*
 * Creates document files and moves them to match a new title. A free name is chosen with
 * unique_file_name, then the write or move is asked not to replace anything; if the name was taken
 * in between, the loop chooses again, up to kNameAttempts times. rename_document_file only works
 * out the target, and apply_document_rename calls it afresh on each attempt before moving. No
 * state is kept between calls.
 */
#include "filesystem/document_files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "filesystem/atomic_write.hpp"
#include "filesystem/document_file_names.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "util/decode_messages.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

namespace fs = std::filesystem;

auto logger() { return log::get("ostrel_lib::filesystem::operations"); }

// A name taken between the choice and the write is given up for the next one this many times.
constexpr int kNameAttempts = 16;

std::string quoted(const fs::path& path) { return decode::quote(utf8::to_valid_lossy(path.native())); }

// The first 11 characters of `name` when its 5th, 8th and 11th characters are hyphens.
std::string_view date_prefix(std::string_view name)
{
    // pos counts bytes and char_idx characters, so multi-byte letters count once. Only the hyphens
    // are tested: "2026-03-14-plan.md" gives "2026-03-14-", and "abcd-ef-gh-plan.md" gives
    // "abcd-ef-gh-".
    std::size_t pos = 0;
    for (std::size_t char_idx = 1; char_idx <= 11; ++char_idx) {
        if (pos >= name.size())
            return {};
        const utf8::DecodedChar decoded = utf8::decode_at(name, pos);
        if ((char_idx == 5 || char_idx == 8 || char_idx == 11) && !(decoded.valid && decoded.code_point == '-'))
            return {};
        pos += std::max<std::size_t>(decoded.length, 1);
    }
    return name.substr(0, pos);
}

// Moves `from` to `to` unless something exists at `to`; false (errno EEXIST) when it does.
int move_no_replace(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Saved before later calls can overwrite errno. The function returns the error number itself,
    // with 0 for success.
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return error;
    // A file system without the flag: a hard link is just as exclusive.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // Neither is supported here (some network and FAT file systems): test, then move.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

fs::path category_folder(const fs::path& root, std::string_view category)
{
    fs::path folder = root;
    std::size_t pos = 0;
    // With "Legal/NDAs" (10 characters) the parts start at 0 and 6, then pos becomes 11 and the
    // loop ends. An empty category gives one empty part, which is dropped.
    while (pos <= category.size()) {
        std::size_t end = category.find('/', pos);
        if (end == std::string_view::npos)
            end = category.size();
        const std::string_view part = category.substr(pos, end - pos);
        if (!part.empty() && part != "." && part != "..")
            folder /= std::string(part);
        pos = end + 1;
    }
    return folder;
}

Result<fs::path> create_document_file(const fs::path& root, const DocumentFrontmatter& record, std::string_view body)
{
    fs::path folder = root;
    if (record.category && !record.category->empty())
        folder = category_folder(root, *record.category);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return fail(os_error(error));
    // Dropping ".." parts cannot stop a symbolic link below the root from leading out, so resolved
    // paths are compared. Both sides are resolved, so a root that is itself reached through a link
    // still matches.
    auto canonical_root = canonicalize_path(root);
    auto canonical_folder = canonicalize_path(folder);
    if (!canonical_root || !canonical_folder || !path_starts_with(canonical_folder->native(), canonical_root->native()))
        return fail("Refusing to create a document outside its workspace folder: ", quoted(folder));

    const std::string content = OSTREL_TRY(compose_document(record, body));
    const std::string name = dated_file_name(record.title ? std::string_view(*record.title) : "document");
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const fs::path path = OSTREL_TRY(unique_file_name(folder / name));
        AtomicWriteOptions options;
        // Makes a file that appears after the name was chosen come back as TargetExists instead of
        // being replaced.
        options.overwrite = Overwrite::No;
        auto written = atomic_write(path, content, options);
        if (written) {
            logger()->info("Created document file: {}", quoted(path));
            return path;
        }
        // Only a lost name is worth another attempt; a full disk or a denied permission ends the
        // loop at once.
        if (written.error().stage == AtomicWriteStage::TargetExists)
            continue;
        return fail(write_failure_text(written.error()));
    }
    return fail("Could not find unique filename");
}

Result<std::optional<fs::path>> rename_document_file(const fs::path& path, std::string_view title)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return fail("File does not exist: ", quoted(path));
    const std::string name = path.filename().native();
    if (name.empty() || !utf8::is_valid(name))
        return fail("Invalid filename");
    logger()->info("rename_document_file: current={}, new_title={}", name, title);
    const FileNameParts parts = split_file_extension(name);
    const std::string_view extension = parts.extension.value_or("md");
    // "2026-03-14-draft.md" with the title "Final Plan" becomes "2026-03-14-final-plan.md";
    // without a date prefix, "draft.md" becomes "final-plan.md".
    const std::string new_name = str_cat(date_prefix(name), slugify_file_name(title), ".", extension);
    logger()->info("rename_document_file: new_filename={}", new_name);
    // Must come before unique_file_name, which would find the document itself under this name and
    // number it needlessly.
    if (new_name == name) {
        logger()->info("rename_document_file: no rename needed");
        return std::optional<fs::path>();
    }
    return std::optional(OSTREL_TRY(unique_file_name(path.parent_path() / new_name)));
}

Result<std::optional<fs::path>> apply_document_rename(const fs::path& path, std::string_view title)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        // Worked out again each time, so a name taken since the last attempt is now seen and
        // passed over, and a source that has vanished is reported.
        auto target = OSTREL_TRY(rename_document_file(path, title));
        if (!target)
            return std::optional<fs::path>();
        const int error = move_no_replace(path, *target);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return fail(os_error(error));
        logger()->info("Renamed document file: {} -> {}", quoted(path), quoted(*target));
        return target;
    }
    return fail("Could not find unique filename");
}

} // namespace ostrel
