/*
 * Loads the prompt registry, gives the recipe registry its language directive and connects a file
 * watcher to the reload loop through callbacks. The callbacks hold shared pointers, so what they
 * use outlives this function. Only a registry that does not load makes start-up fail.
 */
#include "app/prompts_startup.hpp"

#include "app/background_tasks.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "prompts/prompt_registry.hpp"
#include "prompts/prompts_watcher.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib"); }

} // namespace

Result<void> start_prompt_services(App& app, const std::filesystem::path& overlay_path, PromptsWatch watch)
{
    auto registry = OSTREL_TRY(prompts::PromptRegistry::load(overlay_path));
    logger()->info("Prompt registry loaded: {} prompts", registry->prompt_count());
    // Registered before the watcher is tried, so the prompts stay available when watching is off
    // or fails.
    app.services().manage(registry);

    // The recipe registry, when there is one, renders every recipe run's language directive.
    auto recipes = app.services().try_get<OstrelRegistry>();
    if (recipes) {
        if (auto directive = registry->get_prompt_texts(prompts::PromptId::OstrelLanguageDirective))
            recipes->set_language_directive(*directive);
        else
            logger()->warn("Ostrel language directive unavailable: {}", directive.error().message());
    }

    // Stands after the directive is handed over, so a run without watching renders recipes with it
    // too.
    if (watch == PromptsWatch::Off)
        return ok();
    auto started = prompts::PromptsWatcher::start(overlay_path);
    if (!started) {
        logger()->warn("Prompts watcher unavailable: {}", started.error().message());
        return ok();
    }
    // Shared by the service registry and the reload loop.
    std::shared_ptr<prompts::PromptsWatcher> watcher = std::move(*started);
    app.services().manage(watcher);

    PromptsReloadOperations operations;
    operations.poll_change = [watcher] { return watcher->wait_for_prompts_change(); };
    operations.reload = [registry] { return registry->reload(); };
    operations.language_directive = [registry] { return registry->get_prompt_texts(prompts::PromptId::OstrelLanguageDirective); };
    // Uses the pointer looked up above: a recipe registry registered after this function ran would
    // get no directive from reloads.
    operations.set_language_directive = [recipes](const std::string& directive) {
        if (recipes)
            recipes->set_language_directive(directive);
    };
    operations.prompt_count = [registry] { return registry->prompt_count(); };
    start_prompts_reload_loop(app, std::move(operations));
    return ok();
}

} // namespace ostrel
