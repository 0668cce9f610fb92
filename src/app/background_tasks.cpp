#include "app/background_tasks.hpp"

#include <exception>
#include <future>
#include <memory>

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
        logger()->error("{} failed: unknown exception", job);
    }
}

void run_every(App& app, std::chrono::milliseconds first_delay, std::chrono::milliseconds interval,
               std::function<void()> body)
{
    app.runtime().every(first_delay, interval, std::move(body));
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
    if (!operations.poll_change())
        return;
    logger()->info("Prompts config changed, reloading...");
    if (auto reloaded = operations.reload(); !reloaded) {
        logger()->error("Failed to reload prompts: {}", reloaded.error().message());
        return;
    }
    logger()->info("Prompts reloaded successfully");
    if (auto directive = operations.language_directive())
        operations.set_language_directive(*directive);
    else
        logger()->warn("Ostrel language directive unavailable after reload: {}", directive.error().message());
    app.emit("prompts:reloaded", nlohmann::json(operations.prompt_count()));
}

void start_prompts_reload_loop(App& app, PromptsReloadOperations operations)
{
    run_every(app, kPromptsPoll, kPromptsPoll, [&app, operations = std::move(operations)] {
        run_job_guarded("prompts_reload_loop", [&] { prompts_reload_turn(app, operations); });
    });
}

void run_fs_dispatch_batch(App& app, const std::function<void()>& dispatch)
{
    // Not Runtime::run_blocking: when the pool refuses the job at exit, the promise must die with
    // the refused job so that the wait ends (broken promise) instead of hanging the exit.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    app.runtime().spawn_blocking([done, &dispatch] {
        try {
            dispatch();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    done.reset();
    try {
        finished.get();
    } catch (const std::exception& error) {
        logger()->error("fs_dispatch batch panicked: {}", error.what());
    } catch (...) {
        logger()->error("fs_dispatch batch panicked: unknown exception");
    }
}

} // namespace ostrel
