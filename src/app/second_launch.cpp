#include "app/second_launch.hpp"

#include <span>

#include <nlohmann/json.hpp>

#include "app/launch_paths.hpp"
#include "app/pending_opens.hpp"
#include "filesystem/write_guard.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"
#include "util/text.hpp"

namespace ostrel {

void on_second_launch(App& app, const std::vector<std::string>& arguments, const std::filesystem::path& working_dir)
{
    log::get("ostrel_lib")->info("Single-instance: secondary launch, {} arg(s)", arguments.size());

    std::span<const std::string> after_program(arguments);
    if (!after_program.empty())
        after_program = after_program.subspan(1);
    auto paths = collect_launch_paths(after_program, working_dir);

    if (!paths.empty()) {
        auto payload = nlohmann::ordered_json::array();
        for (const auto& path : paths)
            payload.push_back(display_path(path));
        auto guard = app.services().try_get<WriteGuard>();
        for (const auto& path : paths) {
            if (guard)
                guard->record_open_gesture(path);
            push_pending_open(path);
        }
        app.emit("open-files-requested", payload);
    }

    // A link clicked while the program runs reaches it here: it is queued like a launch link and
    // announced, so the page drains it into a confirmation.
    auto links = collect_launch_deeplinks(after_program);
    if (!links.empty()) {
        for (auto& link : links)
            push_pending_deeplink(std::move(link));
        app.emit("deeplink-requested", nlohmann::ordered_json());
    }

    if (auto* window = app.window())
        window->focus_main_window();
}

} // namespace ostrel
