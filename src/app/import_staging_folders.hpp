#pragma once

// The folders of import staging: `import-staging` in the application data folder holds one folder
// per import, named by its import id, with the pictures of a converted document until the import
// is committed or discarded.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

struct ImportStagingFolder {
    std::filesystem::path path;
    std::string name; // the import id
    std::filesystem::file_time_type modified;
};

// True for an import id: a UUID in its hyphenated text form (8-4-4-4-12 hexadecimal digits).
bool is_import_id(std::string_view name);

// The entries of `<app_data_dir>/import-staging` whose names are import ids, with their paths,
// names and last-modification times, in name order. Other entries are logged at warn level
// ("import-staging: unexpected entry <name>") and left out; so is an entry whose time cannot be
// read. A missing or unreadable staging folder gives none.
std::vector<ImportStagingFolder> list_import_staging_folders(const std::filesystem::path& app_data_dir);

} // namespace ostrel
