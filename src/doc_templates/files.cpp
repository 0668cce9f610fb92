/*
 * Guards the way from a template id to the text of its file. An id is first checked as a name,
 * then resolved through links, compared with the resolved folder and looked up in the folder's
 * listing; the path that comes out can be given to the reader. The reader opens that path anew and
 * applies the size and encoding rules itself. The refusals of an id share one message, so a caller
 * cannot tell which check failed.
 */
#include "doc_templates/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "doc_templates/format.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::doc_templates {

namespace {

auto logger() { return log::get(std::string(kLogTarget)); }

// A failed stat counts as not regular, and so does a directory named like "notes.md".
bool is_regular_file_followed(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

Result<void> ensure_templates_folder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Asks again whether the path is a directory, so success means one is there. A link to a
    // directory passes, because the question follows links.
    if (!error && !std::filesystem::is_directory(folder, error))
        error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        logger()->warn("doc_templates: cannot create {}: {}", folder.string(), os_error_text(error));
        return fail(kLibraryUnavailableMessage);
    }
    return ok();
}

std::set<std::string> folder_file_names(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // An empty set makes the lookup in resolve_listed_template_path refuse every id.
    if (error)
        return names;
    for (auto entry = entries; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (error)
            break;
        names.insert(entry->path().filename().string());
    }
    return names;
}

Result<std::filesystem::path> resolve_listed_template_path(const std::filesystem::path& folder,
                                                           const std::filesystem::path& canonical_folder,
                                                           const std::set<std::string>& names, std::string_view id)
{
    // Must come before the join: an id with a separator, or "..", would otherwise name a place
    // outside the folder.
    if (!is_template_file_name(id))
        return fail(kNotInLibraryMessage);
    const std::filesystem::path path = folder / std::string(id);
    // Resolving links shows where the file really lies. A link to a file in another folder has
    // another parent and is refused; a link to a neighbour in the same folder passes.
    auto canonical_file = canonicalize_path(path);
    if (!canonical_file)
        return fail(kNotInLibraryMessage);
    // Compared byte for byte: on this platform names differing in case are two files.
    if (!paths_equal(path_text(canonical_file->parent_path()), path_text(canonical_folder)))
        return fail(kNotInLibraryMessage);
    if (!is_regular_file_followed(*canonical_file))
        return fail(kNotInLibraryMessage);
    // The listing holds names as they are stored, so an id that reaches a file by any other
    // spelling is refused.
    if (!names.contains(std::string(id)))
        return fail(kNotInLibraryMessage);
    // The path as joined is returned, not the resolved one, so a link keeps its own name.
    return path;
}

Result<std::filesystem::path> resolve_template_path(const std::filesystem::path& folder, std::string_view id)
{
    if (!is_template_file_name(id))
        return fail(kNotInLibraryMessage);
    auto canonical_folder = canonicalize_path(folder);
    if (!canonical_folder)
        return fail(kNotInLibraryMessage);
    return resolve_listed_template_path(folder, *canonical_folder, folder_file_names(folder), id);
}

Result<std::string> read_template_text(const std::filesystem::path& path)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(kNotInLibraryMessage);
    // One byte past the limit tells a file that is too large without reading it further.
    std::string bytes(kMaxTemplateBytes + 1, '\0');
    std::size_t filled = 0;
    // A read may return fewer bytes than asked, so filling goes on until the end of the file or a
    // full buffer. A file of exactly 1,048,576 bytes leaves one byte unfilled and passes; one byte
    // more fills the buffer and is refused below.
    while (filled < bytes.size()) {
        const ssize_t count = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            logger()->warn("doc_templates: cannot read {}: {}", path.string(), os_error_text(errno));
            return fail(kCouldNotReadMessage);
        }
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    if (filled > kMaxTemplateBytes)
        return fail(kTooLargeToReadMessage);
    // Cuts off the unused zero bytes, which would otherwise become part of the text.
    bytes.resize(filled);
    if (!utf8::is_valid(bytes))
        return fail(kNotUtf8Message);
    return bytes;
}

} // namespace ostrel::doc_templates
