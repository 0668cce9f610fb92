/*
 * Hands work to the App's runtime as closures: one backfill on the blocking pool, and a repeating
 * turn that polls for changed prompts. Both run their body through run_job_guarded, so an
 * exception ends that run only. The closures own their operations, but the reload loop keeps a
 * reference to the App, which must outlive its turns.
 */
#include "app/background_tasks.hpp"

#include <exception>

#include <nlohmann/json.hpp>

#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib"); }

} // namespace

void run_job_guarded(std::string_view job, const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        logger()->error("{} failed: {}", job, error.what());
    } catch (...) {
        // Catches thrown values not derived from std::exception, which offer no what() to log.
        logger()->error("{} failed: unknown exception", job);
    }
}

void start_kv_backfill_job(App& app, std::filesystem::path models_dir, KvBackfill backfill)
{
    if (!backfill) {
        logger()->debug("[engine] KV backfill skipped: no model catalogue in this build");
        return;
    }
    app.runtime().spawn_blocking([models_dir = std::move(models_dir), backfill = std::move(backfill)] {
        run_job_guarded("kv_backfill_job", [&] {
            auto recorded = backfill(models_dir);
            if (recorded > 0)
                logger()->info("[engine] recorded the KV shape of {} installed model(s)", recorded);
        });
    });
}

void prompts_reload_turn(App& app, const PromptsReloadOperations& operations)
{
    // The poll reports a change once, so a reload that fails below is not retried until the
    // overlay changes again.
    if (!operations.poll_change())
        return;
    logger()->info("Prompts config changed, reloading...");
    if (auto reloaded = operations.reload(); !reloaded) {
        logger()->error("Failed to reload prompts: {}", reloaded.error().message());
        return;
    }
    logger()->info("Prompts reloaded successfully");
    // Read after the reload to pick up the new text; a failure here still lets the event go out.
    if (auto directive = operations.language_directive())
        operations.set_language_directive(*directive);
    else
        logger()->warn("Ostrel language directive unavailable after reload: {}", directive.error().message());
    app.emit("prompts:reloaded", nlohmann::ordered_json(operations.prompt_count()));
}

void start_prompts_reload_loop(App& app, PromptsReloadOperations operations)
{
    app.runtime().every(kPromptsPoll, kPromptsPoll, [&app, operations = std::move(operations)] {
        run_job_guarded("prompts_reload_loop", [&] { prompts_reload_turn(app, operations); });
    });
}

} // namespace ostrel
