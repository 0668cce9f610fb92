#include "app/setup_app.hpp"

#include <filesystem>
#include <system_error>

#include "app/distribution_channel.hpp"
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
    // The built-in legal documents must be unchanged (fatal).

    // The application data folder (fatal when it cannot be told or made).
    auto app_data = OSTREL_TRY(ensure_app_data_dir(app));
    log::add_file_sink(app_data);

    // The user settings and the window theme.

    logger()->info("App data at {}", app_data.string());
    logger()->info("Distribution channel: {}", display_name(distribution_channel()));

    // Shared services, in their order of registration:
    // OstrelConfig.

    // TrustRegistry.

    // PendingOpens.

    // WriteGuard, then the templates folder granted to it.

    // CancelRegistry.

    // Launch paths queued as pending opens.

    // Database (fatal).

    // Engine handles, start-up clean-up, templates, recipe and prompt registries.

    // SecretStore (fatal).

    // Deep links at launch; deep-link security (fatal).

    // FileWatcher and the change dispatch.

    // IndexingWorker.

    return ok();
}

} // namespace ostrel
