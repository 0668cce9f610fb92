// A launch without a window loads none of the window's libraries: the memory map of an `invoke`
// and of a `serve` process, read while each is running, names no toolkit library (a display is
// named in their environment, so nothing but the mode keeps the toolkit out). A command that makes
// no request does not load the HTTP client either (nor the TLS and compression libraries an HTTP
// library brings), and only `serve` loads the bridge's module; neither loads the PDF
// renderer's module with Pango and Cairo before a PDF export. The libraries the program carries
// inside it (ICU, libcrypto, YAML, RE2, cmark-gfm, zlib, spdlog, {fmt}) are not opened beside it.
// Both are left dumpable (the test flavour's hook), so that their maps can be read when the tests
// are not run by root.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

using testing::TempDir;

const char* const kWindowLibraries[] = {"libgtk-3", "libgdk-3", "libwebkit2gtk", "libjavascriptcoregtk", "libsoup",
                                        "ostrel-window.so"};
const char* const kBridgeLibraries[] = {"ostrel-bridge.so", "libcpp-httplib", "libssl", "libbrotli"};
// The PDF renderer's module and what it brings, opened at the first PDF export only, and the PDF
// reader's and page renderer's, opened at the first PDF import only.
const char* const kPdfLibraries[] = {"ostrel-pdf-export.so", "libpango",   "libcairo",   "libharfbuzz",
                                     "libtomlplusplus",      "libjpeg",    "libpng",     "ostrel-pdf-import.so",
                                     "ostrel-pdf-render.so", "libpoppler"};

std::string memory_map(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void expect_no_window_library(const std::string& map, const std::string& mode)
{
    ASSERT_NE(map.find("libstdc++"), std::string::npos) << mode << ": the map was read from a running program";
    for (const char* library : kWindowLibraries)
        EXPECT_EQ(map.find(library), std::string::npos) << mode << " has " << library << " mapped";
}

TEST(WindowLibrariesTest, InvokeRunsWithoutThem)
{
    TempDir home;
    // The answer's pipe is full before the program starts: it waits at its answer until the pipe
    // is read, and it ends only once start-up has finished too, so its map can be read while it is
    // alive and after start-up.
    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    ::fcntl(answer[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, '.');
    std::size_t filled = 0;
    while (::write(answer[1], filler.data(), filler.size()) > 0)
        filled += filler.size();
    ::fcntl(answer[1], F_SETFL, 0);

    const auto binary = testing::ostrel_binary();
    const auto data = (home / "data").string();
    const auto config = (home / "config").string();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(answer[1], STDOUT_FILENO);
        int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        ::setenv("OSTREL_DATA_DIR", data.c_str(), 1);
        ::setenv("OSTREL_CONFIG_DIR", config.c_str(), 1);
        ::setenv("DISPLAY", ":97", 1);
        ::setenv("OSTREL_TEST_TRACEABLE", "1", 1);
        // Without a session bus the keychain is never reached, so neither is GLib.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("XDG_RUNTIME_DIR");
        // A command answered after the whole start-up.
        ::execl(binary.c_str(), binary.c_str(), "invoke", "get_indexing_enabled", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(answer[1]);

    // The database exists once start-up runs, long after the loader and the choice of a window.
    bool started = false;
    for (int attempt = 0; attempt < 1000 && !started; ++attempt) {
        started = std::filesystem::exists(home / "data" / "ostrel.db");
        if (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string map = memory_map(pid);

    std::string out;
    char buffer[65536];
    for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(got));
    ::close(answer[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);

    ASSERT_TRUE(started) << "the program did not start up";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(out.substr(filled), "false\n");
    expect_no_window_library(map, "invoke");
    // Libraries opened only when first used: the network, the keychain, the trash and the font list.
    for (const char* lazy : {"libcurl", "libglib-2.0", "libgio-2.0", "libsecret-1", "libfontconfig"})
        EXPECT_EQ(map.find(lazy), std::string::npos) << "invoke has " << lazy << " mapped without using it";
    for (const char* library : kBridgeLibraries)
        EXPECT_EQ(map.find(library), std::string::npos) << "invoke has " << library << " mapped without a bridge";
    for (const char* library : kPdfLibraries)
        EXPECT_EQ(map.find(library), std::string::npos) << "invoke has " << library << " mapped without a PDF export";
    for (const char* inside : {"libicuuc", "libicui18n", "libcrypto", "libyaml", "libre2", "libcmark-gfm", "libz.so",
                             "libspdlog", "libfmt"})
        EXPECT_EQ(map.find(inside), std::string::npos) << "invoke has the shared " << inside << " mapped beside its own copy";
}

TEST(WindowLibrariesTest, ServeRunsWithoutThem)
{
    TempDir home;
    testing::BackgroundProcess served({testing::ostrel_binary(), "serve", "--port", "0"},
                                      {{"OSTREL_DATA_DIR", (home / "data").string()},
                                       {"OSTREL_CONFIG_DIR", (home / "config").string()},
                                       {"DISPLAY", ":97"},
                                       {"OSTREL_TEST_TRACEABLE", "1"}});
    ASSERT_TRUE(served.wait_for_output("http://127.0.0.1:", std::chrono::seconds(30))) << served.stderr_text();
    const auto map = memory_map(served.pid());
    expect_no_window_library(map, "serve");
    EXPECT_NE(map.find("ostrel-bridge.so"), std::string::npos) << "serve answers without the bridge's module";
    for (const char* library : kPdfLibraries)
        EXPECT_EQ(map.find(library), std::string::npos) << "serve has " << library << " mapped without a PDF export";
    EXPECT_EQ(served.stop(SIGTERM), 0);
}

} // namespace
} // namespace ostrel
