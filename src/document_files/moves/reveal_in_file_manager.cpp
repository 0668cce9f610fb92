#include "document_files/moves/reveal_in_file_manager.hpp"

#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <system_error>
#include <sys/wait.h>
#include <thread>

#include <gio/gio.h>

#include "document_files/moves/moves_log.hpp"
#include "document_files/moves/no_replace_move.hpp"
#include "util/os_error.hpp"

extern char** environ;

namespace ostrel::file_moves {

namespace {

namespace fs = std::filesystem;

// How long the file manager may take to answer over the bus before xdg-open is tried.
constexpr int kBusTimeoutMs = 5000;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// "mailto:x", "file:x", "https://..." : a scheme of two or more characters before the first ":".
bool begins_with_url_scheme(std::string_view path)
{
    const std::size_t colon = path.find(':');
    if (colon == std::string_view::npos || colon < 2 || !is_ascii_letter(path[0]))
        return false;
    for (std::size_t pos = 0; pos < colon; ++pos) {
        const char c = path[pos];
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// Starts `program` with `argument`, not waiting for it; a thread of its own collects the exit
// status so that no finished child is left behind.
Result<void> start_program(const char* program, const std::string& argument)
{
    const char* argv[] = {program, argument.c_str(), nullptr};
    pid_t pid = 0;
    if (const int error = ::posix_spawnp(&pid, program, nullptr, nullptr, const_cast<char* const*>(argv), environ);
        error != 0)
        return fail(os_error(error));
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return ok();
}

// A session bus is asked only when one is announced: without one GIO would try to launch a bus
// daemon of its own (dbus-launch), which is no business of a click on "show in folder".
bool session_bus_announced()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return runtime_dir && *runtime_dir && fs::is_socket(fs::path(runtime_dir) / "bus", error);
}

bool show_over_session_bus(const fs::path& path)
{
    if (!session_bus_announced())
        return false;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        if (error)
            g_error_free(error);
        return false;
    }
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
        g_object_unref(bus);
        return false;
    }
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", uri);
    g_free(uri);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr,
        &error);
    g_object_unref(bus);
    if (!reply) {
        moves_log()->debug("reveal_in_finder: the file manager did not answer over the bus: {}",
                           error && error->message ? error->message : "unknown error");
        if (error)
            g_error_free(error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

} // namespace

Result<void> check_revealable_path(std::string_view path)
{
    if (path.empty())
        return fail("Nothing to reveal");
    if (path.size() >= 2 && ((path[0] == '\\' && path[1] == '\\') || (path[0] == '/' && path[1] == '/')))
        return fail("Network paths can't be revealed");
    if (path.starts_with('-') || begins_with_url_scheme(path))
        return fail("Only a file path can be revealed");
    if (!path.starts_with('/'))
        return fail("Only an absolute path can be revealed");
    if (!path_entry_exists(fs::path(path)))
        return fail("The file no longer exists");
    return ok();
}

Result<void> reveal_in_file_manager(std::string_view path_text)
{
    OSTREL_TRY_VOID(check_revealable_path(path_text));
    const std::string path(path_text);
    if (const char* program = std::getenv(kRevealProgramVariable); program && *program)
        return start_program(program, path);
    if (show_over_session_bus(fs::path(path)))
        return ok();
    return start_program("xdg-open", fs::path(path).parent_path().string());
}

} // namespace ostrel::file_moves
