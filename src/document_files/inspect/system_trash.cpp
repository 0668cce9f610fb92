/*
 * Hands the path to move_to_system_trash and passes its result or error back unchanged.
 */
#include "document_files/inspect/system_trash.hpp"

#include "document_files/moves/system_trash.hpp"

namespace ostrel {

Result<void> move_path_to_trash(const std::filesystem::path& path) { return file_moves::move_to_system_trash(path); }

} // namespace ostrel
