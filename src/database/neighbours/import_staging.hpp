#pragma once

// The staging folders of imported pictures: `import-staging/<import id>` in the application data
// folder, one per import, named by the import's UUID.

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {

// Removes the staging folder of `import_id` with everything in it. A folder that does not exist
// counts as success. `import_id` must be a plain folder name (no "/", not "." or ".."); anything
// else is refused without touching the disk. Any other failure logs the warning
// "import-staging: discard <folder> failed: <error>" and fails with
// "could not remove the import staging folder".
Result<void> discard_import_staging(const std::filesystem::path& app_data_folder, std::string_view import_id);

} // namespace ostrel
