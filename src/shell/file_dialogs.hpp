#pragma once

// The native file dialogs as a shared service: one request (open a file, save a file, choose a
// folder) and one answer (a path, a target that is not a path, or nothing because the user
// cancelled). Two implementations exist: the GTK dialogs of the window (src/window), and a scripted
// answerer for tests and for runs without a window (document_files/inspect/scripted_file_dialogs.hpp). Start-up registers
// exactly one, by this type; the script wins whenever the test hooks name one (shell/test_hooks.hpp:
// only the test flavour of the program reads OSTREL_DIALOG_SCRIPT).
//
// `show` blocks its thread until the dialog closes, so callers run it on the blocking pool.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

enum class DialogKind { OpenFile, SaveFile, PickFolder };

// One file-type filter: its display name and its extensions without a leading dot, in order.
struct DialogFilter {
    std::string name;
    std::vector<std::string> extensions;

    bool operator==(const DialogFilter&) const = default;
};

struct DialogRequest {
    DialogKind kind = DialogKind::OpenFile;
    std::string title;
    std::optional<std::string> default_dir;  // the starting folder, unchecked
    std::optional<std::string> default_name; // the proposed file name (save dialogs)
    std::vector<DialogFilter> filters;       // none: every file is shown

    bool operator==(const DialogRequest&) const = default;
};

struct DialogCancelled {
    bool operator==(const DialogCancelled&) const = default;
};

// What the user picked: a local path, or a URI that the dialog could not give as one.
struct DialogPickedPath {
    std::filesystem::path path;
    bool operator==(const DialogPickedPath&) const = default;
};
struct DialogPickedUri {
    std::string uri;
    bool operator==(const DialogPickedUri&) const = default;
};

using DialogAnswer = std::variant<DialogCancelled, DialogPickedPath, DialogPickedUri>;

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // Shows the dialog and waits until it closes. Fails when no dialog could be shown at all
    // (none is available, the answer script is unreadable), with a plain reason.
    virtual Result<DialogAnswer> show(const DialogRequest& request) = 0;
};

} // namespace ostrel
