#include "document_files/moves/system_trash.hpp"

#include <gio/gio.h>

namespace ostrel::file_moves {

Result<void> move_to_system_trash(const std::filesystem::path& path)
{
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const gboolean trashed = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (trashed)
        return ok();
    std::string message = error && error->message ? error->message : "The item could not be moved to the trash";
    if (error)
        g_error_free(error);
    return fail(std::move(message));
}

} // namespace ostrel::file_moves
