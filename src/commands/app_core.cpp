/*
 * Binds small page commands, most of which forward to an app function and turn its answer into
 * JSON. A handler that needs a service asks the call for it when it runs, so binding needs none of
 * them to exist. Commands with nothing to report answer null. The session restore commands work on
 * one marker, found through the same app data folder: begin sets it and end clears it, so one
 * still standing when the page asks means a restore did not reach its end.
 */
#include "commands/app_core.hpp"

#include <map>
#include <optional>

#include "app/distribution_channel.hpp"
#include "app/menu_items.hpp"
#include "app/pending_opens.hpp"
#include "app/session_restore.hpp"
#include "app/support_diagnostics.hpp"
#include "filesystem/write_guard.hpp"
#include "settings/ostrel_config.hpp"
#include "util/text.hpp"

namespace ostrel {

void bind_app_core_commands(CommandHandlers& handlers)
{
    // The paths queued by the launches, each granted again as opened by the user.
    handlers.bind("drain_pending_open_files", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        // Only the presence of the queue is checked here; the value is dropped. Both services are
        // required before take_pending_opens, so a missing one fails the call before any path is
        // taken.
        OSTREL_TRY(call.require<PendingOpens>("pending"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto paths = nlohmann::ordered_json::array();
        for (const auto& path : take_pending_opens()) {
            // The gesture is recorded before the reply leaves, so the page cannot ask for a file
            // from this list while its grant is still missing.
            guard->record_open_gesture(path);
            paths.push_back(display_path(path));
        }
        return paths;
    });

    handlers.bind("session_restore_begin", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        set_restore_marker(config->app_data_dir());
        return nullptr;
    });
    handlers.bind("session_restore_end", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        clear_restore_marker(config->app_data_dir());
        return nullptr;
    });
    handlers.bind("session_restore_was_interrupted", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        return check_and_clear_restore_marker(config->app_data_dir());
    });

    handlers.bind("support_diagnostics", [](CommandCall&) -> Result<nlohmann::ordered_json> {
        return nlohmann::ordered_json(to_json(collect_support_diagnostics()));
    });

    handlers.bind("get_distribution_channel", [](CommandCall&) -> Result<nlohmann::ordered_json> {
        return nlohmann::ordered_json(wire_name(distribution_channel()));
    });

    // A program installed directly never runs from a disk image or a translocated copy.
    handlers.bind("get_install_location_issue", [](CommandCall&) -> Result<nlohmann::ordered_json> { return nullptr; });

    // The page reads the clipboard through the shell; offering "Paste" is always right.
    handlers.bind("clipboard_has_text", [](CommandCall&) -> Result<nlohmann::ordered_json> { return true; });

    handlers.bind("menu_set_accelerators", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        // The argument is read only so that one of the wrong shape fails the call; the parsed map
        // is dropped.
        OSTREL_TRY(call.arg<std::map<std::string, std::optional<std::string>>>("accelerators"));
        return nullptr;
    });

    handlers.bind("menu_set_ostrels", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        OSTREL_TRY(call.arg<std::vector<DynamicMenuItem>>("items"));
        return nullptr;
    });
}

} // namespace ostrel
