#pragma once

// GLib, GObject and GIO, opened the first time the program reaches the keychain, the trash or
// the file manager (see shared_library.hpp for why). The headers give the types and
// constants; the functions below are the only ones of these libraries the program calls.

#include <gio/gio.h>

#include "util/result.hpp"

namespace ostrel::platform::glib {

struct Library {
    // GLib
    decltype(&::g_free) free = nullptr;
    decltype(&::g_error_free) error_free = nullptr;
    decltype(&::g_hash_table_new) hash_table_new = nullptr;
    decltype(&::g_hash_table_insert) hash_table_insert = nullptr;
    decltype(&::g_hash_table_unref) hash_table_unref = nullptr;
    decltype(&::g_str_hash) str_hash = nullptr;
    decltype(&::g_str_equal) str_equal = nullptr;
    decltype(&::g_filename_to_uri) filename_to_uri = nullptr;
    decltype(&::g_filename_from_uri) filename_from_uri = nullptr;
    decltype(&::g_variant_type_checked_) variant_type = nullptr;
    decltype(&::g_variant_builder_init) variant_builder_init = nullptr;
    decltype(&::g_variant_builder_add) variant_builder_add = nullptr;
    decltype(&::g_variant_new) variant_new = nullptr;
    decltype(&::g_variant_unref) variant_unref = nullptr;
    // GObject
    decltype(&::g_object_unref) object_unref = nullptr;
    // GIO
    decltype(&::g_bus_get_sync) bus_get_sync = nullptr;
    decltype(&::g_dbus_connection_set_exit_on_close) dbus_connection_set_exit_on_close = nullptr;
    decltype(&::g_dbus_connection_call_sync) dbus_connection_call_sync = nullptr;
    decltype(&::g_file_new_for_path) file_new_for_path = nullptr;
    decltype(&::g_file_trash) file_trash = nullptr;
};

// Opens GLib, GObject and GIO once per process; every later call answers the first one's outcome.
// Fails with the loader's sentence.
Result<const Library*> open_glib();

// The message of a GError, which is then freed; `fallback` when there is none.
std::string take_error_message(const Library& glib, GError* error, std::string_view fallback);

} // namespace ostrel::platform::glib
