// An update's install cut off at each of its steps: the program behind its bridge checks the
// loopback feed, downloads the package and installs it into a folder of small files that stands
// for its own (the test flavour's program-folder hook), and kills itself after the install's
// n-th change, as a crash or a power cut would cut it off; the program started again then finds
// the folder. Every time it holds one version whole: the old one up to the step that puts the
// program in place, the new one from there on, with the list of the update's files of that version,
// the user's own file untouched, and nothing of the install left (no plan, no unpacked folder, no
// new list).

#include <gtest/gtest.h>

#include <map>

#include "shell/test_hooks.hpp"
#include "support/child_process.hpp"
#include "support/served_program.hpp"
#include "updater/install_plan.hpp"
#include "updater/installed_files.hpp"
#include "updater/updater_rig.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Files = std::map<std::string, std::string>;

using testing::encoded_operation;

// The program's own name in its folder: the updater installs a file of this name as the program.
std::string program_name()
{
    return fs::path(testing::ostrel_binary()).filename().string();
}

// Version 1.6, as an earlier update installed it, and the 1.7 package: a file replaced, one
// added in a new folder, one that 1.7 no longer has, and the program.
Files old_version()
{
    return {{program_name(), "1.6 program"},
            {"docs/readme.txt", "1.6 readme"},
            {"docs/old-notes.txt", "1.6 notes"},
            {"lib/helper.so", "1.6 helper"}};
}
Files new_version()
{
    return {{program_name(), "1.7 program"},
            {"docs/readme.txt", "1.7 readme"},
            {"fonts/new.txt", "1.7 font"},
            {"lib/helper.so", "1.7 helper"}};
}

std::string list_of(const Files& files)
{
    std::string list;
    for (const auto& [name, bytes] : files)
        list += name + "\n";
    return list;
}

// Every file below `folder` by relative path, with its bytes, but for the old copies kept until
// the new program starts.
Files version_files(const fs::path& folder)
{
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).string();
        if (entry.is_regular_file() && !relative.starts_with(updater::kPreviousVersionName))
            files[relative] = testing::read_text(entry.path());
    }
    return files;
}

Files joined(Files files, const Files& more)
{
    files.insert(more.begin(), more.end());
    return files;
}

TEST(UpdaterInterruptedInstallTest, AnInstallCutOffAtAnyStepLeavesOneVersionWhole)
{
    fakes::MinisignTestSigner signer;
    const std::string package = testing::zip_of(new_version());
    const Files user_file = {{"mine.txt", "the user's"}};
    const Files old_whole = joined(joined(old_version(), user_file), {{updater::kInstalledFilesName, list_of(old_version())}});
    const Files new_whole = joined(joined(new_version(), user_file), {{updater::kInstalledFilesName, list_of(new_version())}});

    bool new_seen = false;
    std::uint64_t step = 1;
    // The bound only ends a loop whose install never gets through.
    for (bool killed = true; killed && step < 40; ++step) {
        SCOPED_TRACE("killed after step " + std::to_string(step));
        testing::TempDir home;
        const fs::path folder = home / "program";
        for (const auto& [name, bytes] : old_whole)
            home.write("program/" + name, bytes);
        fakes::FakeUpdateFeed feed;
        feed.set_package(package);
        feed.answer("/updates/linux/" + updater::machine_arch() + "/1.6.1", 200, feed.api_manifest("1.7.0", signer.sign(package)));
        const std::map<std::string, std::string> env = {{"OSTREL_TEST_UPDATE_ORIGINS", feed.origin()},
                                                        {"OSTREL_TEST_UPDATE_PUBKEY", signer.public_key()},
                                                        {kProgramFolderVariable, folder.string()}};
        {
            auto installing = env;
            installing[kUpdateInstallStopVariable] = std::to_string(step);
            testing::ServedProgram served(home / "user", installing);
            ASSERT_TRUE(served.ready());
            auto check = served.post(encoded_operation("plugin:updater|check"), Json{{"timeout", 60000}}.dump());
            ASSERT_EQ(check.status, 200) << check.body;
            const auto rid = Json::parse(check.body)["rid"];
            ASSERT_EQ(served.post(encoded_operation("plugin:updater|download"), Json{{"rid", rid}}.dump()).status, 200);
            const auto install = served.post(encoded_operation("plugin:updater|install"), Json{{"rid", rid}}.dump());
            killed = install.status != 200;
            ASSERT_TRUE(install.status == 200 || install.status == 0) << "the install was refused: " << install.body;
            if (killed) {
                EXPECT_EQ(served.process().stop(SIGKILL), 128 + SIGKILL) << "the install ended otherwise: " << install.body;
            }
        }
        // Started again: it finds the folder before it loads anything from it.
        const auto started = testing::run_process({testing::ostrel_binary(), "invoke", "get_setting", R"({"key":"no.such"})"},
                                                  joined({{"OSTREL_DATA_DIR", (home / "user" / "data").string()},
                                                        {"OSTREL_CONFIG_DIR", (home / "user" / "config").string()}},
                                                       env));
        EXPECT_EQ(started.exit_code, 0) << started.err;
        const Files found = version_files(folder);
        const bool whole_old = found == old_whole;
        const bool whole_new = found == new_whole;
        EXPECT_TRUE(whole_old || whole_new) << "the folder holds neither version whole";
        // Once the new program is in place the install is decided: no later cut takes it back.
        EXPECT_FALSE(new_seen && whole_old) << "an install was undone after a later cut completed one";
        new_seen = new_seen || whole_new;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.starts_with(updater::kUnpackedPrefix)) << name << " was left";
        }
        if (!killed) {
            EXPECT_TRUE(whole_new) << "the install that was not cut off";
        }
    }
    EXPECT_TRUE(new_seen);
    EXPECT_GE(step, 8u) << "the install was cut off at too few steps to try each";
}

} // namespace
} // namespace ostrel
