#pragma once

// The file dialogs of the window: GTK's native file chooser (which goes through the desktop portal
// where one runs, and may then answer with a URI instead of a path).
//
// GTK is used on its main thread only. `show` is called on a blocking-pool thread: it posts the
// dialog to the main thread's context, where the dialog is built and shown without blocking the
// loop, and waits until the dialog's answer arrives, or until the runtime shuts down (the window
// closed while the dialog was open): the waiting thread is then released so the program can end.

#include <memory>

#include "shell/file_dialogs.hpp"

namespace ostrel {

class App;

class Runtime;

class GtkFileDialogs final : public FileDialogs {
public:
    explicit GtkFileDialogs(Runtime& runtime) : m_runtime(runtime) {}

    // Must not be called on the GTK main thread: the answer comes from there. Fails with "the
    // window closed before the dialog was answered" when the runtime shuts down first.
    Result<DialogAnswer> show(const DialogRequest& request) override;

private:
    Runtime& m_runtime;
};

// Registers the GTK dialogs as the file-dialog service of a run with a window, unless an answer
// script is among the test hooks (shell/test_hooks.hpp): the scripted answerer, registered at
// start-up, then wins.
void install_gtk_file_dialogs(App& app);

} // namespace ostrel
