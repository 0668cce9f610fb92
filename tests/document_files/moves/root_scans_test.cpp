// scan_files_for_root and scan_directories_for_root through the dispatcher, on a real tree with
// hidden folders, node_modules and a link cycle.

#include <algorithm>

#include <gtest/gtest.h>

#include "document_files/moves/moves_test_support.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<std::string> strings_of(const json& list)
{
    std::vector<std::string> out;
    for (const auto& item : list)
        out.push_back(item.get<std::string>());
    return out;
}

std::ptrdiff_t position(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) - list.begin();
}

TEST(RootScansTest, FoldersComeDepthFirstWithoutHiddenOnesAndWithoutLooping)
{
    MovesApp app;
    for (const char* folder : {"a/b", ".git/objects", ".config/x", "node_modules/y", "c"})
        fs::create_directories(app.root() / folder);
    write_file(app.root() / "a" / "file.md", "not a folder");
    fs::create_directory_symlink(app.root(), app.root() / "a" / "b" / "loop");

    auto answer = app.call("scan_directories_for_root", {{"rootPath", app.root_text()}});
    ASSERT_TRUE(answer.ok) << answer.value;
    std::vector<std::string> folders = strings_of(answer.value);
    std::vector<std::string> sorted = folders;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{".config", ".config/x", "a", "a/b", "c"}));
    EXPECT_LT(position(folders, "a"), position(folders, "a/b")) << "a folder comes before the folders inside it";
    EXPECT_EQ(position(folders, "a/b"), position(folders, "a") + 1) << "and they follow it at once";
    EXPECT_LT(position(folders, ".config"), position(folders, ".config/x"));
}

TEST(RootScansTest, FilesAreListedAsFileEntries)
{
    MovesApp app;
    write_file(app.root() / "notes" / "a.md", "12345");
    write_file(app.root() / ".config" / "c.yaml", "c");
    write_file(app.root() / ".hidden" / "h.md", "h");
    write_file(app.root() / "node_modules" / "m.js", "m");
    write_file(app.root() / ".secret.md", "s");

    auto answer = app.call("scan_files_for_root", {{"rootPath", app.root_text()}});
    ASSERT_TRUE(answer.ok) << answer.value;
    std::map<std::string, json> by_path;
    for (const auto& entry : answer.value)
        by_path[entry.at("path").get<std::string>()] = entry;
    ASSERT_EQ(by_path.size(), 2u) << answer.value;
    const json& note = by_path.at(app.root_text("notes/a.md"));
    EXPECT_EQ(note.at("name"), "a.md");
    EXPECT_EQ(note.at("size"), 5);
    EXPECT_EQ(note.at("isIndexed"), false);
    EXPECT_TRUE(note.at("modifiedAt").get<std::string>().ends_with("+00:00")) << note;
    EXPECT_TRUE(by_path.contains(app.root_text(".config/c.yaml")));
}

TEST(RootScansTest, OnlyAConfiguredRootIsScanned)
{
    MovesApp app;
    fs::create_directories(app.root() / "inner" / "deeper");
    for (const char* command : {"scan_files_for_root", "scan_directories_for_root"}) {
        auto answer = app.call(command, {{"rootPath", app.root_text("inner")}});
        EXPECT_EQ(answer.refusal(), "Path is not a registered workspace root: inner") << command;
    }
}

} // namespace
} // namespace ostrel::testing
