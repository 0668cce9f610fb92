#pragma once

// Start-up removal of the temporary files that killed writers left behind (the rules are those of
// util/temporary_files.hpp: only our name form, our user, no live writer).

#include <filesystem>
#include <optional>

namespace ostrel {

class App;
class OstrelConfig;

// The data folder and the secrets folder, at once: both are small and read before anything else
// writes there.
void sweep_own_folders(const std::filesystem::path& app_data_dir, const std::optional<std::filesystem::path>& config_dir);

// Every configured workspace root, walked on the blocking pool as the Markdown scan walks it.
void start_workspace_temporary_sweep(App& app, const OstrelConfig& config);

} // namespace ostrel
