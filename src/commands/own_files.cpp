/*
 * Tells commands which paths belong to the program itself, so that they can refuse to read one or
 * leave the folders out.
 */
#include "commands/own_files.hpp"

#include "filesystem/write_guard.hpp"

namespace ostrel {

namespace {

// A registered guard's places win; otherwise they are built from the app's directories. Empty only
// without both guard and data directory; a missing config directory just leaves secrets_dir unset.
std::optional<ProtectedPlaces> places_of(CommandCall& call)
{
    if (auto guard = call.app().services().try_get<WriteGuard>())
        return guard->places();
    auto data = call.app().app_data_dir();
    if (!data)
        return std::nullopt;
    ProtectedPlaces places{*data, std::nullopt};
    if (auto config = call.app().config_dir())
        places.secrets_dir = *config / "ostrel";
    return places;
}

} // namespace

Result<void> refuse_own_file(CommandCall& call, std::string_view path_text)
{
    const auto places = places_of(call);
    // Unknown places mean refusal: with nothing to compare against, no path is let through.
    if (!places || is_protected_from_reading(*places, std::filesystem::path(std::string(path_text))))
        return fail(kReadRefusal);
    return ok();
}

LeftOutFolders own_folders(CommandCall& call)
{
    const auto places = places_of(call);
    if (!places)
        return {};
    std::vector<std::filesystem::path> folders{places->app_data_dir};
    // The secrets folder is optional, so the list holds one folder or two.
    if (places->secrets_dir)
        folders.push_back(*places->secrets_dir);
    return LeftOutFolders(folders);
}

} // namespace ostrel
