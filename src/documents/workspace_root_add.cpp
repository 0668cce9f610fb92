/*
 * Adds a workspace root in three stages: check the path, store it in the settings, then start
 * watching it. Errors in the first two stages fail the call. Once the root is stored, a watching
 * problem only adds to the warnings, which are joined into one optional message.
 */
#include <variant>

#include "documents/log_targets.hpp"
#include "documents/workspace_root_operations.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "util/decode_messages.hpp"
#include "util/log.hpp"

namespace ostrel::documents {
namespace {

constexpr std::string_view kNoWatcher = "File watcher is unavailable this session. Restart the app to watch folders.";

// Turns the validator's variant into a Result: a RootError becomes its formatted message,
// otherwise the resolved path is returned.
Result<std::string> validate(const std::vector<WorkspaceRoot>& roots, std::string_view path)
{
    auto outcome = validate_new_root(roots, path);
    if (const auto* error = std::get_if<RootError>(&outcome))
        return fail(format_root_error(*error));
    return std::get<std::string>(std::move(outcome));
}

} // namespace

Result<std::optional<std::string>> add_root_to_config(const OstrelConfig& config, RootWatcher* watcher,
                                                      std::string_view path)
{
    const UserConfig current = OSTREL_TRY(load_user_config(config));
    // This first check rejects a bad path before the folder is walked, and yields the resolved
    // form used from here on.
    const std::string resolved = OSTREL_TRY(validate(current.workspaces.roots, path));

    std::vector<std::string> warnings;
    // The walk is done before the settings update starts, since a large tree can take long. A
    // large folder is still added, with a warning.
    if (count_root_files(resolved) > kRootFileLimit)
        warnings.push_back(str_cat("This folder contains over ", kRootFileLimit, " files. Performance may be affected."));

    // Checked again against the roots as they are when the change is made, so two adds of the
    // same folder at the same time cannot both land.
    OSTREL_TRY(update_user_config(config, [&](UserConfig& settings) -> Result<void> {
        OSTREL_TRY(validate(settings.workspaces.roots, path));
        settings.workspaces.roots.push_back(WorkspaceRoot{resolved, false});
        return ok();
    }));

    const auto logger = log::get(std::string(kWorkspaceLogTarget));
    if (watcher) {
        // Watching follows the settings change, so a refused root is never watched. A failure is
        // logged in detail, while the user gets a simpler sentence.
        if (auto watched = watcher->watch_path(resolved); !watched) {
            logger->warn("Failed to watch new root {}: {}", decode::quote(resolved), watched.error().message());
            warnings.push_back("Folder added, but changes in it won't be detected until you restart the app.");
        }
    } else {
        logger->warn("Watcher unavailable while adding root {}: {}", decode::quote(resolved), kNoWatcher);
        warnings.push_back(str_cat("Folder added, but not watched: ", kNoWatcher));
    }

    // No value means the root was added with nothing to report; a value is a warning and not a
    // failure.
    if (warnings.empty())
        return std::optional<std::string>();
    std::string joined = warnings.front();
    for (std::size_t index = 1; index < warnings.size(); ++index)
        joined += " " + warnings[index];
    return std::optional(std::move(joined));
}

} // namespace ostrel::documents
