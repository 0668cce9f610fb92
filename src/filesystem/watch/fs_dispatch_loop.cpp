/*
 * Carries settled file changes from the watcher to the dispatch on a timer, and sets both up at
 * start-up. Each tick takes one batch and a lost-events flag from the watcher and, when either has
 * something to tell, waits while the dispatch works on them. The watcher is reached through the
 * app's services, so it has to be registered there before a tick can collect anything.
 */
#include "filesystem/watch/fs_dispatch_loop.hpp"

#include <exception>

#include "filesystem/watch/file_watcher.hpp"
#include "filesystem/watch/fs_dispatch.hpp"
#include "settings/ostrel_config.hpp"
#include "settings/settings_store.hpp"
#include "settings/workspace_roots.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

constexpr std::chrono::milliseconds kStartDelay{2000};
constexpr std::chrono::milliseconds kPollInterval{500};

void poll_once(App& app)
{
    auto watcher = app.services().try_get<FileWatcher>();
    if (!watcher)
        return;
    std::vector<SettledChange> batch = watcher->collect_settled_changes();
    // Asked for even when the batch is empty: lost events may leave no change behind, and the
    // dispatch must still hear of them.
    const bool events_lost = watcher->take_events_lost();
    if (batch.empty() && !events_lost)
        return;
    try {
        // The lambda is mutable so that its batch can be moved on into the dispatch.
        app.runtime().run_blocking([&app, events_lost, batch = std::move(batch)]() mutable {
            fs_dispatch(app, std::move(batch), events_lost);
        });
    } catch (const std::exception& error) {
        log::get("ostrel_lib")->error("fs_dispatch batch panicked: {}", error.what());
    } catch (...) {
        log::get("ostrel_lib")->error("fs_dispatch batch panicked: unknown error");
    }
}

} // namespace

// The timer callback keeps a reference to `app`, which must therefore outlive the timer.
TimerHandle start_fs_dispatch_loop(App& app)
{
    // The first poll comes after the start-up delay and one interval, like every later one.
    return app.runtime().every(kStartDelay + kPollInterval, kPollInterval, [&app] { poll_once(app); });
}

void start_workspace_watcher(App& app, const OstrelConfig& config)
{
    auto logger = log::get("ostrel_lib");
    const UserConfig settings = read_user_config(config).value_or(default_user_config());
    const std::vector<std::string> folders = resolved_root_paths(settings.workspaces.roots);
    const std::vector<std::filesystem::path> roots(folders.begin(), folders.end());
    if (roots.empty())
        logger->info("No workspace roots — file watcher will start with empty set");
    auto watcher = start_file_watcher(roots);
    if (!watcher) {
        logger->warn("Failed to initialize file watcher: {}", watcher.error().message());
        return;
    }
    app.services().manage(*watcher);
    logger->info("File watcher initialized for all workspace roots");
    start_fs_dispatch_loop(app);
}

} // namespace ostrel
