#include "platform/glib_library.hpp"

#include <string>

#include "platform/shared_library.hpp"

namespace ostrel::platform::glib {

namespace {

// The sonames the Debian packages install; the development link names may be missing on a user's machine.
constexpr const char* kGlib = "libglib-2.0.so.0";
constexpr const char* kGobject = "libgobject-2.0.so.0";
constexpr const char* kGio = "libgio-2.0.so.0";

Result<void> fill(Library& f)
{
    void* glib = OSTREL_TRY(open_shared_library(kGlib, "GLib"));
    void* gobject = OSTREL_TRY(open_shared_library(kGobject, "GObject"));
    void* gio = OSTREL_TRY(open_shared_library(kGio, "GIO"));
    std::string missing;
    const bool all = look_up_symbol(glib, "g_free", f.free, missing) &&
                     look_up_symbol(glib, "g_error_free", f.error_free, missing) &&
                     look_up_symbol(glib, "g_hash_table_new", f.hash_table_new, missing) &&
                     look_up_symbol(glib, "g_hash_table_insert", f.hash_table_insert, missing) &&
                     look_up_symbol(glib, "g_hash_table_unref", f.hash_table_unref, missing) &&
                     look_up_symbol(glib, "g_str_hash", f.str_hash, missing) &&
                     look_up_symbol(glib, "g_str_equal", f.str_equal, missing) &&
                     look_up_symbol(glib, "g_filename_to_uri", f.filename_to_uri, missing) &&
                     look_up_symbol(glib, "g_filename_from_uri", f.filename_from_uri, missing) &&
                     look_up_symbol(glib, "g_variant_type_checked_", f.variant_type, missing) &&
                     look_up_symbol(glib, "g_variant_builder_init", f.variant_builder_init, missing) &&
                     look_up_symbol(glib, "g_variant_builder_add", f.variant_builder_add, missing) &&
                     look_up_symbol(glib, "g_variant_new", f.variant_new, missing) &&
                     look_up_symbol(glib, "g_variant_unref", f.variant_unref, missing) &&
                     look_up_symbol(gobject, "g_object_unref", f.object_unref, missing) &&
                     look_up_symbol(gio, "g_bus_get_sync", f.bus_get_sync, missing) &&
                     look_up_symbol(gio, "g_dbus_connection_set_exit_on_close", f.dbus_connection_set_exit_on_close,
                                    missing) &&
                     look_up_symbol(gio, "g_dbus_connection_call_sync", f.dbus_connection_call_sync, missing) &&
                     look_up_symbol(gio, "g_file_new_for_path", f.file_new_for_path, missing) &&
                     look_up_symbol(gio, "g_file_trash", f.file_trash, missing);
    if (!all)
        return fail(missing_symbol_error("GLib", missing));
    return ok();
}

} // namespace

Result<const Library*> open_glib()
{
    return open_library_once(&fill);
}

std::string take_error_message(const Library& glib, GError* error, std::string_view fallback)
{
    if (!error)
        return std::string(fallback);
    std::string message = error->message ? error->message : std::string(fallback);
    glib.error_free(error);
    return message;
}

} // namespace ostrel::platform::glib
