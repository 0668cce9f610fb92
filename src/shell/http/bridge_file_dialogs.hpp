#pragma once

// The file dialogs of a run in the browser: the back end asks the page to show its path dialog and
// waits for the answer, as the window's GTK dialogs wait for GTK.
//
// `show` sends the event "bridge:file-dialog" ({id, kind "open" | "save" | "folder", title, start,
// home, name, filters}) to the page; while the dialog is open the page lists folders through the bridge
// (POST /dialog/list) and ends it with POST /dialog/answer (a path, or null for Cancel). Every end
// sends "bridge:file-dialog-closed" ({id}). One dialog is open at a time; without a page to show it the
// call fails at once, and a page that goes away for good cancels it. The answer is checked here (an
// absolute path; an existing folder, an existing file, or a file name in an existing folder), so the
// callers grant exactly what the desktop dialog would have given them.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/file_dialogs.hpp"

namespace ostrel {

class BridgeFileDialogs final : public FileDialogs {
public:
    using Emit = std::function<void(const std::string& event, const nlohmann::json& payload)>;

    // How long a dialog stays open with no page connected before it counts as cancelled.
    static constexpr std::chrono::seconds k_page_gone_after{15};
    // The most entries one folder listing answers.
    static constexpr std::size_t k_most_entries = 5000;

    BridgeFileDialogs(Emit emit, std::filesystem::path home);

    // The bridge tells whether a page is connected; until then (and after `detach`) dialogs fail.
    void attach(std::function<bool()> page_connected);
    // The bridge stops: an open dialog ends without an answer.
    void detach();

    Result<DialogAnswer> show(const DialogRequest& request) override;

    // The page's calls while dialog `id` is open.
    Result<nlohmann::ordered_json> list(const std::string& id, const std::string& folder) const;
    Result<void> answer(const std::string& id, const std::optional<std::string>& path);

private:
    struct Open {
        std::string id;
        DialogKind kind = DialogKind::OpenFile;
        std::optional<DialogAnswer> answer;
    };

    Result<DialogAnswer> checked_answer(DialogKind kind, const std::string& path) const;

    Emit m_emit;
    std::filesystem::path m_home;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<bool()> m_page_connected;
    std::optional<Open> m_open;
};

} // namespace ostrel
