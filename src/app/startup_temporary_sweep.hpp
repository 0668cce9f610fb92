#pragma once

// Start-up removal of the temporary files that killed writers left behind (the rules are those of
// util/temporary_files.hpp: only our name form, our user, no live writer).

#include <filesystem>
#include <optional>

namespace ostrel {

// Starts this process's journal of temporary files (util/temporary_journal.hpp) and removes what the
// journal's entries of dead writers name, wherever it is; then sweeps the data folder and the secrets
// folder themselves, which are small. No workspace root is read: a killed writer's file there is
// named by its entry.
void sweep_own_folders(const std::filesystem::path& app_data_dir, const std::optional<std::filesystem::path>& config_dir);

} // namespace ostrel
