// The whole update on a copy of the program: `ostrel-testing` copied into a folder of its own and
// served from there checks the loopback feed, downloads and verifies the package (a program and a
// marker file), installs it over its folder and restarts. The restarted process runs the
// installed program, not the old replaced file, and answers again on the same port; a file of the
// user's beside the program is still there, and the old program's file is gone.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "fakes/update_package.hpp"
#include "updater/installed_files.hpp"
#include "support/child_process.hpp"
#include "support/served_program.hpp"
#include "updater/updater_rig.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

using testing::encoded_operation;

TEST(UpdaterRestartTest, InstallAndRestartRunTheNewProgramOnTheSamePort)
{
    const fs::path built = testing::ostrel_binary();
    testing::TempDir home;
    const fs::path program = home / "app" / built.filename().string();
    fs::create_directories(program.parent_path());
    fs::copy_file(built, program);
    // A file of the user's beside the program, which no update may touch.
    home.write("app/mine.txt", "the user's");

    fakes::FakeUpdateFeed feed;
    fakes::MinisignTestSigner signer;
    const std::string package = fakes::program_update_package(built, built.filename().string());
    feed.set_package(package, fakes::PackageDelivery::Chunked);
    feed.answer("/updates/linux/" + updater::machine_arch() + "/1.6.1", 200, feed.api_manifest("1.7.0", signer.sign(package)));

    const std::string saved = std::getenv("OSTREL_BINARY");
    ::setenv("OSTREL_BINARY", program.c_str(), 1);
    testing::ServedProgram served(home / "user", {{"OSTREL_TEST_UPDATE_ORIGINS", feed.origin()},
                                                  {"OSTREL_TEST_UPDATE_PUBKEY", signer.public_key()},
                                                  // Its executable link, read below, is open to
                                                  // the tests' user only when the program is
                                                  // left dumpable.
                                                  {"OSTREL_TEST_TRACEABLE", "1"},
                                                  {"OSTREL_LOG", "info"}});
    ::setenv("OSTREL_BINARY", saved.c_str(), 1);
    ASSERT_TRUE(served.ready());
    const int port = served.port();

    auto check = served.post(encoded_operation("plugin:updater|check"), Json{{"timeout", 60000}}.dump());
    ASSERT_EQ(check.status, 200) << check.body;
    const auto rid = Json::parse(check.body)["rid"];
    auto download = served.post(encoded_operation("plugin:updater|download"), Json{{"rid", rid}}.dump());
    ASSERT_EQ(download.status, 200) << download.body;
    auto install = served.post(encoded_operation("plugin:updater|install"), Json{{"rid", rid}}.dump());
    ASSERT_EQ(install.status, 200) << install.body;
    EXPECT_EQ(testing::read_text(program.parent_path() / fakes::kUpdateMarkerName), fakes::kUpdateMarkerText);

    auto restart = served.post(encoded_operation("plugin:process|restart"), "{}");
    ASSERT_EQ(restart.status, 200) << restart.body;
    ASSERT_TRUE(served.process().wait_for_output("restarting", std::chrono::seconds(60), true).has_value());
    // Asked again until the restarted program answers; the limit only ends a hang.
    bool back = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!back && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        back = served.call("get_setting", {{"key", "no.such.setting"}}).status == 200;
    }
    ASSERT_TRUE(back) << "the restarted program did not answer on port " << port;
    EXPECT_EQ(served.port(), port);
    EXPECT_EQ(testing::read_text(program.parent_path() / "mine.txt"), "the user's");
    EXPECT_FALSE(fs::exists(program.parent_path() / updater::kPreviousVersionName))
        << "the new program, once started, removes what the update kept of the old one";
    std::error_code error;
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(served.process().pid()) + "/exe", error), program)
        << "the restarted process runs the installed program";
}

} // namespace
} // namespace ostrel
