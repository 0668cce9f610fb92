#pragma once

// Start-up of the prompts: the prompt registry over `prompts.yaml` in the application data
// folder, its watcher, and the reload loop that joins them to the recipe registry and the page.

#include <filesystem>

#include "util/result.hpp"

namespace ostrel {

class App;

// Loads and registers the PromptRegistry (fatal: "Bundled prompts must parse: ..."), hands the
// recipe registry (when registered) the text of "ostrel-language-directive", then starts the
// PromptsWatcher and the reload loop: every second, a changed file is reloaded, the directive
// handed on again and "prompts:reloaded" sent with the prompt count. A watcher that cannot start
// is logged ("Prompts watcher unavailable: <error>") and start-up goes on without reloads.
// With PromptsWatch::Off (a run that answers one command and ends) only the registry is loaded.
enum class PromptsWatch { On, Off };
Result<void> start_prompt_services(App& app, const std::filesystem::path& overlay_path,
                                   PromptsWatch watch = PromptsWatch::On);

} // namespace ostrel
