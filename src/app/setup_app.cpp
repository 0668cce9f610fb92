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

Result<void> setup_app(App& app)
{
    auto app_data = OSTREL_TRY(ensure_app_data_dir(app));
    log::add_file_sink(app_data);

    logger()->info("App data at {}", app_data.string());
    logger()->info("Distribution channel: {}", display_name(distribution_channel()));
    return ok();
}

} // namespace ostrel
