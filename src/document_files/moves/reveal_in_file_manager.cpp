#include "document_files/moves/reveal_in_file_manager.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <system_error>
#include <sys/wait.h>
#include <thread>


#include "document_files/moves/moves_log.hpp"
#include "document_files/moves/no_replace_move.hpp"
#include "platform/glib_library.hpp"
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

// How long a launcher may take to fail before it counts as having shown the file.
constexpr auto kLauncherVerdictTime = std::chrono::seconds(3);

// The first line the launcher wrote to its error output, without surrounding white space.
std::string first_error_line(int fd)
{
    std::string text;
    char buffer[512];
    for (ssize_t got; text.size() < 4096 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    text = text.substr(0, text.find('\n'));
    const auto begin = text.find_first_not_of(" \t\r");
    const auto end = text.find_last_not_of(" \t\r");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// Starts `program` with `argument` and watches it for a few seconds: a launcher that ends with a
// failure in that time (xdg-open with "no method available", say) is the error, so the user is told
// instead of seeing nothing; one still running then, or ended well, has shown the file. A thread of its
// own collects a late exit status so that no finished child is left behind.
Result<void> start_program(const char* program, const std::string& argument)
{
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(os_error(errno));
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
    const char* argv[] = {program, argument.c_str(), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, program, &actions, nullptr, const_cast<char* const*>(argv), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (error != 0) {
        ::close(pipe_ends[0]);
        return fail(os_error(error));
    }
    const auto deadline = std::chrono::steady_clock::now() + kLauncherVerdictTime;
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        ::close(pipe_ends[0]);
        std::thread([pid] {
            int late = 0;
            ::waitpid(pid, &late, 0);
        }).detach();
        return ok();
    }
    const std::string said = first_error_line(pipe_ends[0]);
    ::close(pipe_ends[0]);
    if (ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return ok();
    moves_log()->warn("reveal_in_finder: {} failed: {}", program, said.empty() ? "no message" : said);
    if (!said.empty())
        return fail("No file manager could show the file (", said, ")");
    return fail("No file manager could show the file (", program, " failed)");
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
    auto opened = platform::glib::open_glib();
    if (!opened) {
        moves_log()->debug("reveal_in_finder: {}", opened.error().message());
        return false;
    }
    const platform::glib::Library& g = **opened;
    GError* error = nullptr;
    GDBusConnection* bus = g.bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        if (error)
            g.error_free(error);
        return false;
    }
    gchar* uri = g.filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
        g.object_unref(bus);
        return false;
    }
    GVariantBuilder uris;
    g.variant_builder_init(&uris, g.variant_type("as"));
    g.variant_builder_add(&uris, "s", uri);
    g.free(uri);
    GVariant* reply = g.dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g.variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr,
        &error);
    g.object_unref(bus);
    if (!reply) {
        moves_log()->debug("reveal_in_finder: the file manager did not answer over the bus: {}",
                           error && error->message ? error->message : "unknown error");
        if (error)
            g.error_free(error);
        return false;
    }
    g.variant_unref(reply);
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

Result<void> reveal_in_file_manager(std::string_view path_text, const std::optional<std::string>& program)
{
    OSTREL_TRY_VOID(check_revealable_path(path_text));
    const std::string path(path_text);
    if (program && !program->empty())
        return start_program(program->c_str(), path);
    if (show_over_session_bus(fs::path(path)))
        return ok();
    return start_program("xdg-open", fs::path(path).parent_path().string());
}

} // namespace ostrel::file_moves
