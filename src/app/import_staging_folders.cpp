/*
 * Lists the staged imports in the data folder. The name check decides which entries count, and
 * problems with single entries leave the rest of the list intact.
 */
#include "app/import_staging_folders.hpp"

#include <algorithm>
#include <system_error>

#include "util/log.hpp"
#include "util/text.hpp"

namespace ostrel {

bool is_import_id(std::string_view name)
{
    if (name.size() != 36)
        return false;
    for (std::size_t index = 0; index < name.size(); ++index) {
        char letter = name[index];
        // Groups of 8-4-4-4-12 digits put the hyphens at 8, 13, 18 and 23, and 32 digits with 4
        // hyphens make the 36 characters required above.
        bool hyphen_place = index == 8 || index == 13 || index == 18 || index == 23;
        if (hyphen_place) {
            if (letter != '-')
                return false;
            continue;
        }
        bool hex = (letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'f') || (letter >= 'A' && letter <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

std::vector<ImportStagingFolder> list_import_staging_folders(const std::filesystem::path& app_data_dir)
{
    std::vector<ImportStagingFolder> folders;
    std::error_code error;
    std::filesystem::directory_iterator entries(app_data_dir / "import-staging", error);
    if (error)
        return folders;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error)
            break;
        const auto& entry = *entries;
        auto name = entry.path().filename().string();
        if (!is_import_id(name)) {
            log::get("ostrel_lib")->warn("import-staging: unexpected entry {}", display_path(entry.path()));
            continue;
        }
        // A separate error code keeps one unreadable time from ending the loop: an entry that
        // vanished since it was listed is just skipped.
        std::error_code time_error;
        auto modified = std::filesystem::last_write_time(entry.path(), time_error);
        if (time_error)
            continue;
        folders.push_back({entry.path(), std::move(name), modified});
    }
    // Directory iteration has no specified order, so sorting is what makes the result repeatable.
    std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return folders;
}

} // namespace ostrel
