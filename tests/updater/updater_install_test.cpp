// Installing a downloaded update (from the loopback feed) through the dispatcher into a copy of a
// program's folder that holds other files too: each file of the package replaces its namesake,
// of the files the last update installed those the package lacks go, and nothing else in the
// folder is touched (the files the program was shipped with, a file of the user's); a package that
// cannot be installed (no program or module in it, an entry reaching outside, damage) leaves the
// old program whole; and a folder that cannot be changed is refused before anything is written.
// The refusal must hold even for root, which the tests run as: the folder is made immutable
// (root cannot create or rename in it either).

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "updater/installed_files.hpp"

#include <gtest/gtest.h>

#include "updater/updater_rig.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using testing::UpdaterRig;

using Files = std::map<std::string, std::string>;

// Every file below `folder` by relative path, with its bytes; the update's own records (hidden
// names beginning ".ostrel-") only with `records`.
Files folder_files(const fs::path& folder, bool records = false)
{
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).string();
        if (entry.is_regular_file() && (records || !relative.starts_with(".ostrel-")))
            files[relative] = testing::read_text(entry.path());
    }
    return files;
}

// The names beside the program's folder (an unpacked or old folder left there would show).
std::vector<std::string> siblings(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.parent_path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void make_old_program(UpdaterRig& rig)
{
    rig.home.write("program/ostrel", "old program");
    rig.home.write("program/lib/old.so", "old library");
    fs::permissions(rig.home / "program/ostrel", fs::perms(0755));
}

std::int64_t downloaded(UpdaterRig& rig, const std::string& package)
{
    rig.feed.set_package(package);
    const auto rid = rig.offer(rig.signer.sign(package));
    auto answer = rig.call("download", {{"rid", rid}});
    if (!answer.ok)
        throw std::runtime_error("download failed: " + answer.refusal());
    return rid;
}

// The program as it was shipped: the program, its modules, the local engine and the vector
// extension, none of them installed by an update, and a file of the user's beside them.
void make_shipped_program(UpdaterRig& rig)
{
    for (const char* name : {"ostrel-window.so", "ostrel-bridge.so", "llama-server", "vec0.so"})
        rig.home.write(std::string("program/") + name, std::string("shipped ") + name);
    rig.home.write("program/notes/mine.txt", "the user's");
    rig.home.write("program/ostrel", "old program");
    fs::permissions(rig.home / "program/ostrel", fs::perms(0755));
}

Files with(Files files, const Files& changes)
{
    for (const auto& [name, bytes] : changes)
        files[name] = bytes;
    return files;
}

TEST(UpdaterInstallTest, AnUpdateReplacesOnlyTheProgramsOwnFiles)
{
    const Files shipped = {{"llama-server", "shipped llama-server"}, {"notes/mine.txt", "the user's"},
                           {"ostrel", "old program"}, {"ostrel-bridge.so", "shipped ostrel-bridge.so"},
                           {"ostrel-window.so", "shipped ostrel-window.so"}, {"vec0.so", "shipped vec0.so"}};
    const Files first = {{"ostrel", "1.7 program"}, {"ostrel-bridge.so", "1.7 bridge"}, {"ostrel-window.so", "1.7 window"},
                         {"lib/helper.so", "1.7 helper"}, {"docs/readme.txt", "1.7 readme"}};
    struct Case {
        const char* name;
        std::vector<Files> packages; // installed one after the other
        Files expected;              // the folder's files after the last
    };
    const Case cases[] = {
        {"the first update keeps every file no package held", {first}, with(shipped, first)},
        {"a second update removes what the first installed and it lacks",
         {first, {{"ostrel", "1.8 program"}, {"ostrel-bridge.so", "1.8 bridge"}, {"ostrel-window.so", "1.8 window"},
                  {"docs/readme.txt", "1.8 readme"}}},
         with(shipped, {{"ostrel", "1.8 program"}, {"ostrel-bridge.so", "1.8 bridge"}, {"ostrel-window.so", "1.8 window"},
                        {"docs/readme.txt", "1.8 readme"}})},
        {"a package may bring what the program was shipped with",
         {with(first, {{"llama-server", "1.7 engine"}})},
         with(with(shipped, first), {{"llama-server", "1.7 engine"}})},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        UpdaterRig rig;
        make_shipped_program(rig);
        const auto& folder = rig.config().program_folder;
        std::vector<std::string> before;
        for (const Files& package : test_case.packages) {
            const auto rid = downloaded(rig, testing::zip_of(package));
            before = siblings(folder);
            auto answer = rig.call("install", {{"rid", rid}});
            ASSERT_TRUE(answer.ok) << answer.refusal();
        }
        EXPECT_EQ(folder_files(folder), test_case.expected);
        EXPECT_NE(fs::status(folder / "ostrel").permissions() & fs::perms::owner_exec, fs::perms::none);
        EXPECT_EQ(siblings(folder), before) << "nothing is left beside the program's folder";
        EXPECT_TRUE(rig.staged_files().empty()) << "the installed package is removed";
        // The old program stays whole until the new one starts, which then removes it.
        EXPECT_TRUE(fs::is_regular_file(folder / updater::kPreviousVersionName / "ostrel"));
        updater::remove_previous_version(folder);
        EXPECT_EQ(folder_files(folder, true), with(test_case.expected, {{updater::kInstalledFilesName, [&] {
                                                                             std::string list;
                                                                             for (const auto& [name, bytes] : test_case.packages.back())
                                                                                 list += name + "\n";
                                                                             return list;
                                                                         }()}}))
            << "only the list of the update's own files is left of the update";
    }
}

TEST(UpdaterInstallTest, APackageIsInstalledOnce)
{
    UpdaterRig rig;
    make_old_program(rig);
    const auto rid = downloaded(rig, testing::zip_of({{"ostrel", "new program"}}));
    ASSERT_TRUE(rig.call("install", {{"rid", rid}}).ok);
    // The same update cannot be installed twice from a package that is gone.
    EXPECT_FALSE(rig.call("install", {{"rid", rid}}).ok);
}

TEST(UpdaterInstallTest, EntriesAreInstalledWritableByTheOwnerOnly)
{
    // Each package's entries carry one mode; what others may write is never installed so.
    for (const unsigned mode : {0777u, 0666u, 0775u}) {
        SCOPED_TRACE(mode);
        UpdaterRig rig;
        make_old_program(rig);
        const auto rid = downloaded(rig, testing::zip_of({{"ostrel", "new program"}, {"lib/new.so", "new library"}}, mode));
        auto answer = rig.call("install", {{"rid", rid}});
        ASSERT_TRUE(answer.ok) << answer.refusal();
        const auto& folder = rig.config().program_folder;
        for (const char* name : {"ostrel", "lib/new.so"}) {
            struct stat info {};
            ASSERT_EQ(::stat((folder / name).c_str(), &info), 0) << name;
            EXPECT_EQ(info.st_mode & 0022, 0u) << name << " may be written by others: " << std::oct << (info.st_mode & 07777);
            EXPECT_NE(info.st_mode & S_IWUSR, 0u) << name;
        }
        struct stat program {};
        ASSERT_EQ(::stat((folder / "ostrel").c_str(), &program), 0);
        EXPECT_EQ(program.st_mode & 07777, 0755u) << std::oct << (program.st_mode & 07777);
    }
}

TEST(UpdaterInstallTest, APackageThatCannotBeInstalledLeavesTheOldProgramWhole)
{
    struct BadPackage {
        const char* name;
        std::map<std::string, std::string> files;
        const char* refusal;
    };
    const BadPackage cases[] = {
        {"no program in it", {{"lib/new.so", "new library"}}, "does not hold the program ostrel"},
        {"an entry reaching outside", {{"ostrel", "new"}, {"../escaped.txt", "x"}}, "unsafe name"},
        {"an absolute entry", {{"ostrel", "new"}, {"/tmp/absolute.txt", "x"}}, "unsafe name"},
        {"the update's own list in it", {{"ostrel", "new"}, {".ostrel-installed-files", "ostrel\n"}}, "unsafe name"},
        {"no module that is beside the program now", {{"ostrel", "new"}, {"lib/old.so", "new"}},
         "does not hold ostrel-bridge.so, which the program needs to start"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        UpdaterRig rig;
        make_old_program(rig);
        rig.home.write("program/ostrel-bridge.so", "old bridge");
        const auto rid = downloaded(rig, testing::zip_of(test_case.files));
        const auto before = siblings(rig.config().program_folder);
        auto answer = rig.call("install", {{"rid", rid}});
        ASSERT_FALSE(answer.ok);
        EXPECT_NE(answer.refusal().find(test_case.refusal), std::string::npos) << answer.refusal();
        EXPECT_EQ(folder_files(rig.config().program_folder, true),
                  (Files{{"lib/old.so", "old library"}, {"ostrel", "old program"}, {"ostrel-bridge.so", "old bridge"}}));
        EXPECT_EQ(siblings(rig.config().program_folder), before);
        EXPECT_FALSE(fs::exists(rig.home / "escaped.txt"));
    }
}

// Sets or clears the immutable flag of `folder`; false when the file system or the user cannot.
bool set_immutable(const fs::path& folder, bool on)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

TEST(UpdaterInstallTest, AFolderThatCannotBeChangedIsRefused)
{
    UpdaterRig rig;
    make_old_program(rig);
    const auto rid = downloaded(rig, testing::zip_of({{"ostrel", "new program"}}));
    const auto& folder = rig.config().program_folder;
    // The program's folder is one nobody may change: immutable (refuses root too), or, where the
    // flag cannot be set, read-only to a user who is not root.
    bool immutable = set_immutable(folder, true);
    if (!immutable) {
        ASSERT_NE(::geteuid(), 0u) << "root, and the immutable flag cannot be set: nothing here refuses a change";
        fs::permissions(folder, fs::perms(0555));
    }
    auto answer = rig.call("install", {{"rid", rid}});
    if (immutable)
        set_immutable(folder, false);
    else
        fs::permissions(folder, fs::perms(0755));

    ASSERT_FALSE(answer.ok);
    EXPECT_NE(answer.refusal().find("cannot be changed by this user"), std::string::npos) << answer.refusal();
    // Not a disk-space message on the page: "Update failed. Try again later.".
    for (const char* word : {"disk", "space", "write", "network", "connection", "signature"})
        EXPECT_EQ(answer.refusal().find(word), std::string::npos) << word << " in " << answer.refusal();
    EXPECT_EQ(folder_files(folder, true), (Files{{"lib/old.so", "old library"}, {"ostrel", "old program"}}));
    // The package stays staged for a later try.
    EXPECT_EQ(rig.staged_files(), std::vector<std::string>{"update-1.7.0.zip"});
}

TEST(UpdaterInstallTest, WithoutAnUpdaterTheOperationsSayThePlatformHasNone)
{
    App app(std::make_unique<QueueMainLoop>(), AppPaths{}, {}, fs::current_path());
    Dispatcher dispatcher(app, {});
    PluginHooks hooks;
    dispatcher.set_plugin_handler([&](Invocation invocation) { run_plugin_operation(app, hooks, std::move(invocation)); });
    auto answer = testing::dispatch_and_wait(dispatcher, "plugin:updater|check", {{"timeout", 1000}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.refusal(), plugin_unavailable("plugin:updater|check"));
    app.runtime().shutdown();
}

} // namespace
} // namespace ostrel
