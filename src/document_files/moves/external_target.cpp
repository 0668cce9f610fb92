#include <chrono>
#include <system_error>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "document_files/moves/external_files.hpp"
#include "document_files/moves/no_replace_move.hpp"
#include "util/os_error.hpp"
#include "util/utf8.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::file_moves {

namespace {

namespace fs = std::filesystem;

// The target folder may name no parent folder and may not begin at ".": it has to stay where the
// user pointed, below the root.
bool leaves_the_root(std::string_view target_folder)
{
    bool first = !target_folder.starts_with('/');
    std::size_t pos = 0;
    while (pos <= target_folder.size()) {
        std::size_t end = target_folder.find('/', pos);
        if (end == std::string_view::npos)
            end = target_folder.size();
        const std::string_view part = target_folder.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty())
            continue;
        if (part == ".." || (first && part == "."))
            return true;
        first = false;
    }
    return false;
}

bool lies_in(const fs::path& folder, const fs::path& root)
{
    return path_starts_with(folder.native(), root.native());
}

} // namespace

std::string external_file_name(std::string_view file_name, UtcTime now, int attempt)
{
    if (attempt == 0)
        return std::string(file_name);
    const FileNameParts parts = split_file_extension(file_name);
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    std::string name = fmt::format("{}_{:%Y%m%d%H%M%S}", parts.stem, seconds);
    if (attempt > 1)
        name += fmt::format("_{}", attempt);
    name += ".";
    name += parts.extension.value_or("md");
    return name;
}

Result<ExternalTarget> resolve_external_target(const fs::path& source, const fs::path& root,
                                               std::string_view target_folder, UtcTime now)
{
    std::error_code error;
    const fs::file_status status = fs::status(source, error);
    if (!fs::exists(status))
        return fail("Source file does not exist");
    if (!fs::is_regular_file(status))
        return fail("Source is not a file");
    const std::string file_name = source.filename().native();
    if (file_name.empty() || file_name == "." || file_name == ".." || !utf8::is_valid(file_name))
        return fail("Invalid filename");

    fs::path folder;
    if (target_folder.empty()) {
        folder = root;
    } else if (leaves_the_root(target_folder)) {
        return fail(kOutsideRoot);
    } else if (target_folder.starts_with('/')) {
        if (!lies_in(fs::path(target_folder), root))
            return fail(kOutsideRoot);
        folder = fs::path(target_folder);
    } else {
        folder = root / fs::path(target_folder);
    }

    auto canonical_root = canonicalize_path(root);
    if (!canonical_root)
        return fail("Failed to resolve workspace root: ", canonical_root.error().message());
    // Where the folder will be once made: a link below the root that leads out of it is caught
    // here, before any folder is created on its far side.
    const auto planned = resolve_guard_path(folder);
    if (!planned || !lies_in(*planned, *canonical_root))
        return fail(kOutsideRoot);
    fs::create_directories(folder, error);
    if (error)
        return fail(os_error(error));
    // Once more on the folder as made, in case a link changed in between.
    auto canonical_folder = canonicalize_path(folder);
    if (!canonical_folder)
        return fail("Failed to resolve target folder: ", canonical_folder.error().message());
    if (!lies_in(*canonical_folder, *canonical_root))
        return fail(kOutsideRoot);

    ExternalTarget target{folder, file_name, folder / file_name};
    if (path_entry_exists(target.destination))
        target.destination = folder / external_file_name(file_name, now, 1);
    return target;
}

} // namespace ostrel::file_moves
