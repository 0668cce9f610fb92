#pragma once

// Dialogs without a screen. The scripted answerer reads its answers from a JSON file, for tests and
// for the browser bridge, which has no native dialog: the file holds an array, and every dialog
// takes its first element and rewrites the file without it (atomically). An answer is
//   {"path": "/abs/path"}   the user picked this path;
//   {"path": null}          the user cancelled;
//   {"target": "<uri>"}     the dialog gave a URI instead of a path.
// A missing or empty file, or an empty array, answers every dialog as cancelled. A file that is
// not such an array, or an answer of another shape (a relative path, say), fails the dialog with
// a plain reason, and the file is left as it was.
//
// Answers are taken one at a time (under the answerer's lock; start-up registers one answerer), so
// dialogs opened at the same moment each get their own answer, in the order they asked.

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "shell/file_dialogs.hpp"
#include "shell/test_hooks.hpp"

namespace ostrel {

class ScriptedFileDialogs final : public FileDialogs {
public:
    explicit ScriptedFileDialogs(std::filesystem::path script) : m_script(std::move(script)) {}

    Result<DialogAnswer> show(const DialogRequest& request) override;

    // Every request answered so far, oldest first.
    std::vector<DialogRequest> requests() const;

private:
    const std::filesystem::path m_script;
    mutable std::mutex m_mutex;
    std::vector<DialogRequest> m_requests;
};

// The dialogs of a run without a window and without a script: every request fails with "no file
// dialog is available without the window".
class UnavailableFileDialogs final : public FileDialogs {
public:
    Result<DialogAnswer> show(const DialogRequest& request) override;
};

// The scripted answerer when the test hooks name a script, else the unavailable dialogs.
std::shared_ptr<FileDialogs> make_headless_file_dialogs(const TestHooks& hooks);

} // namespace ostrel
