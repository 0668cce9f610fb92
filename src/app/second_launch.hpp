#pragma once

// A second launch of the program while this instance runs: its paths reach the page and the main
// window comes to the front.

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel {

class App;

// Called on the main thread with the second launch's complete command line (program path first)
// and that launch's working folder. Logs "Single-instance: secondary launch, <n> arg(s)"; the
// existing paths (relative ones resolved against `working_dir`, the second launch's own folder)
// are recorded with the write guard when it is registered, queued as pending opens and sent in the
// event "open-files-requested" (their texts, in command-line order). The main window is focused
// and un-minimized in every case, also when no path was found. No result; nothing fails.
void on_second_launch(App& app, const std::vector<std::string>& arguments, const std::filesystem::path& working_dir);

} // namespace ostrel
