#include "app/setup_app.hpp"

#include <filesystem>
#include <system_error>

#include "app/background_tasks.hpp"
#include "runtime/cancel_registry.hpp"
#include "app/database_rest.hpp"
#include "app/distribution_channel.hpp"
#include "app/launch_paths.hpp"
#include "app/local_engine_startup.hpp"
#include "app/pending_opens.hpp"
#include "app/prompts_startup.hpp"
#include "app/startup_cleanup.hpp"
#include "app/workspace_document_intake.hpp"
#include "app/startup_indexing.hpp"
#include "app/startup_temporary_sweep.hpp"
#include "database/database.hpp"
#include "doc_templates/builtin.hpp"
#include "deeplink/import_fetch.hpp"
#include "deeplink/security.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "ostrels/batch/retry_token_key.hpp"
#include "trust/trust_registry.hpp"
#include "document_files/inspect/recipe_registry_startup.hpp"
#include "document_files/inspect/scripted_file_dialogs.hpp"
#include "engine/job_object.hpp"
#include "filesystem/watch/fs_dispatch_loop.hpp"
#include "filesystem/write_guard_startup.hpp"
#include "indexing/indexing_worker.hpp"
#include "legal/manifest_verification.hpp"
#include "models/kv_backfill.hpp"
#include "secrets/secret_store.hpp"
#include "settings/settings_startup.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib"); }

Result<std::filesystem::path> ensure_app_data_dir(App& app)
{
    auto folder = app.app_data_dir();
    if (!folder)
        return fail("Failed to get app_data_dir: ", folder.error().message());
    std::error_code error;
    std::filesystem::create_directories(*folder, error);
    if (error)
        return fail("Failed to create app_data directory: ", error.message());
    logger()->info("Ensured app_data at {}", folder->string());
    return *folder;
}

} // namespace

// The steps run in this order; a step that fails with `return fail(...)` ends start-up (fatal), any
// other failure is logged as a warning and start-up goes on without that service. Each service is
// registered once, by type, before anything that needs it.
Result<void> setup_app(App& app)
{
    OSTREL_TRY_VOID(setup_app_settings(app));
    return setup_app_services(app);
}

Result<void> setup_app_settings(App& app)
{
    // The built-in legal documents must be unchanged (fatal).
    if (auto verified = legal::verify_legal_manifest(); !verified)
        return fail("legal manifest verification failed: ", verified.error().message());

    // The application data folder (fatal when it cannot be told or made).
    auto app_data = OSTREL_TRY(ensure_app_data_dir(app));
    log::add_file_sink(app_data);
    sweep_own_folders(app_data, app.config_dir() ? std::optional(*app.config_dir()) : std::nullopt);

    // The user settings and the window theme.
    auto config = prepare_settings(app, app_data);

    logger()->info("App data at {}", app_data.string());
    logger()->info("Distribution channel: {}", display_name(distribution_channel()));

    // The file dialogs of a run without a window, or of any run with an answer script (a window
    // registered its own dialogs before start-up unless a script is set; the first one stays).
    app.services().manage<FileDialogs>(make_headless_file_dialogs(registered_test_hooks(app)));

    // Shared services, in their order of registration:
    // OstrelConfig.
    app.services().manage(config);
    return ok();
}

Result<void> setup_app_services(App& app, WorkspaceWatch watch)
{
    auto config = app.services().try_get<OstrelConfig>();
    if (!config)
        return fail("the settings are not loaded: start-up's first steps did not run");
    auto app_data = config->app_data_dir();

    // TrustRegistry.
    app.services().manage(trust::open_trust_registry(app_data));

    // RetryTokenKey: signs the retry tokens of batch runs (trust/retry-token.key).
    app.services().manage(batch::open_retry_token_key(app_data));

    // PendingOpens.
    app.services().manage(std::make_shared<PendingOpens>());

    // The built-in document templates, written before the guard grants their folder.
    if (auto restored = doc_templates::restore_builtin_templates(app_data); !restored)
        logger()->warn("Built-in document templates not restored: {}", restored.error().message());
    else if (*restored > 0)
        logger()->info("Restored {} built-in document templates", *restored);

    // WriteGuard, then the templates folder granted to it.
    app.services().manage(std::shared_ptr<WriteGuard>(start_write_guard(config, app.config_dir().value_or(std::filesystem::path()))));

    // CancelRegistry.
    app.services().manage(std::make_shared<CancelRegistry>());

    // Launch paths queued as pending opens.
    queue_primary_launch_paths(app);

    // Database (fatal, with its own text), and its memory given back whenever a burst of writes settles.
    app.services().manage(OSTREL_TRY(open_database(config->database_path())));
    start_database_rest(app, app.services().try_get<Database>());

    // Model servers that an earlier run left behind, their owner gone.
    engine::reap_orphaned_sidecars(app);

    // The KV-shape backfill of the installed models, in the background.
    start_kv_backfill_job(app, app_data / "models", models::backfill_kv_bytes);

    // Engine handles, start-up clean-up, templates, recipe and prompt registries.
    register_local_engines(app, *app.services().try_get<Database>());
    app.services().manage(start_recipe_registry(*config));
    start_startup_cleanup_task(app);
    OSTREL_TRY_VOID(start_prompt_services(app, app_data / "prompts.yaml",
                                          watch == WorkspaceWatch::On ? PromptsWatch::On : PromptsWatch::Off));

    // SecretStore (fatal).
    app.services().manage(OSTREL_TRY_CTX(init_secret_store(app.config_dir()), "Failed to initialize secret manager"));

    // Deep links at launch; deep-link security (fatal), with the downloads of the last run
    // removed before the page can confirm any import.
    queue_launch_deeplinks(app);
    deeplink::wipe_deeplink_import_temp_dir();
    app.services().manage(OSTREL_TRY_CTX(deeplink::load_deeplink_security(app.config_dir() ? std::optional(*app.config_dir()) : std::nullopt),
                                         "Failed to initialize deeplink security"));

    // FileWatcher and the change dispatch.
    if (watch == WorkspaceWatch::On)
        start_workspace_watcher(app, *config);

    // The workspace's way into the document index, for switching semantic search on.
    app.services().manage(make_workspace_document_intake(app.services().try_get<Database>(), config,
                                                          app.services().try_get<WriteGuard>()));

    // IndexingWorker.
    app.services().manage(std::make_shared<IndexingWorker>());
    logger()->info("Indexing worker initialized");
    start_startup_indexing_task(app, app.services().try_get<IndexingWorker>());

    return ok();
}

} // namespace ostrel
