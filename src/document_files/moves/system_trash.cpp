/*
 * Hands a path to GIO's trash call and turns its error into the command's result, failing early
 * when the GLib library cannot be opened.
 */
#include "document_files/moves/system_trash.hpp"

#include "platform/glib_library.hpp"

namespace ostrel::file_moves {

Result<void> move_to_system_trash(const std::filesystem::path& path)
{
    const platform::glib::Library& g = *OSTREL_TRY(platform::glib::open_glib());
    GFile* file = g.file_new_for_path(path.c_str());
    GError* error = nullptr;
    const gboolean trashed = g.file_trash(file, nullptr, &error);
    // Released before the branch, so both outcomes free it.
    g.object_unref(file);
    if (trashed)
        return ok();
    return fail(platform::glib::take_error_message(g, error, "The item could not be moved to the trash"));
}

} // namespace ostrel::file_moves
