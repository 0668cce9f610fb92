// Import staging and commit on folders the tests stage: UUID forms, pruning over the cap with
// kept ids in any form, a linked `assets`, a file already there, repeated commits. The commit
// goes through the dispatcher with JSON arguments.

#include <sys/stat.h>

#include <chrono>

#include <gtest/gtest.h>

#include "convert/staging/import_staging.hpp"
#include "convert_fixture.hpp"
#include "support/log_capture.hpp"

namespace ostrel::convert {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_text;

// These are the eight bytes of the PNG signature followed by plain text, which is enough to be
// recognised by format though no decoder could draw it. The text after each header differs, so
// reading a placed file back tells which picture it is.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "picture one";
const std::string kGif = "GIF89a picture two";

// Both pictures go through one collector, and the tests rely on the order: index 0 is the PNG,
// index 1 the GIF. They also call this again beside stage_two() and look for the same names on
// disk, so equal input must give equal names on each call.
std::vector<ImageAsset> two_pictures()
{
    ImageCollector collector;
    detect_image_format(collector, kPng, std::nullopt);
    detect_image_format(collector, kGif, std::nullopt);
    return collector.assets;
}

// A directory iterator returns entries in no fixed order, so the names are sorted. An expected
// list must be sorted the same way before it is compared.
std::vector<std::string> names_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class StagingTest : public testing::ConvertTest {
protected:
    // make_folder writes to this same folder through `home`, spelled `data/import-staging/`, so
    // the two spellings must stay in step.
    fs::path root() const { return data_dir() / "import-staging"; }

    // A staging folder `age` old, holding one file.
    void make_folder(const std::string& name, std::chrono::seconds age)
    {
        fs::create_directories(root() / name);
        home.write("data/import-staging/" + name + "/img-000000000000.png", "x");
        // The age is set last because creating a file inside a folder updates the folder's own
        // modification time. Done earlier, the age would be overwritten and each folder would look
        // new.
        fs::last_write_time(root() / name, fs::file_time_type::clock::now() - age);
    }

    // The number is padded to twelve digits, so uuid(2) ends in `000000000002`. The text is always
    // 36 characters, and the buffer of 37 leaves room for the terminator.
    std::string uuid(int number) const
    {
        char text[37];
        std::snprintf(text, sizeof text, "0b7c6a9e-41d2-4c4e-9a51-%012d", number);
        return text;
    }

    // The empty set says that no id has to be kept, which is different from std::nullopt, where
    // the kept ids are unknown. A failure is recorded without stopping the test, and the caller
    // then gets an empty id.
    std::string stage_two() const
    {
        auto id = stage_import_assets(data_dir(), two_pictures(), std::set<std::string>{});
        EXPECT_TRUE(id) << id.error().message();
        return id.value_or("");
    }
};

TEST_F(StagingTest, StagingWritesOneFilePerPictureAndNoTemporaryFile)
{
    const auto pictures = two_pictures();
    const std::string id = stage_two();
    EXPECT_EQ(parse_import_id(id).value_or(""), id) << "the canonical form";
    // Index 14 is the first character of the third group: eight digits, a dash, four digits and a
    // dash come before it. That character carries the UUID version.
    EXPECT_EQ(id[14], '4') << "version 4";
    std::vector<std::string> expected{pictures[0].name, pictures[1].name};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(import_staging_dir(data_dir(), id)), expected);
    EXPECT_EQ(read_text(import_staging_dir(data_dir(), id) / pictures[0].name), kPng);
    // Staging the same pictures again gives another id, so an id does not follow from the content.
    EXPECT_NE(stage_two(), id);
}

TEST_F(StagingTest, ImportIdsInEveryFormNameOneFolder)
{
    const std::string id = "0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a01";
    // Upper case, braces, the URN prefix, missing dashes and surrounding white space must all come
    // back as the one lower-case dashed text.
    for (const char* form : {"0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a01", "0B7C6A9E-41D2-4C4E-9A51-2F1D1B0E7A01",
                             "{0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a01}", "urn:uuid:0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a01",
                             "0b7c6a9e41d24c4e9a512f1d1b0e7a01", "  0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a01\n"})
        EXPECT_EQ(parse_import_id(form).value_or("refused"), id) << form;
    // The nil id is well formed but still refused. The last text has the right length and dashes
    // and fails only on its final `g`, so checking the shape alone would let it through.
    for (const char* form : {"", "00000000-0000-0000-0000-000000000000", "not-an-id", "../etc", "0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a0g"}) {
        auto parsed = parse_import_id(form);
        ASSERT_FALSE(parsed) << form;
        EXPECT_EQ(parsed.error().message(), "Invalid import id");
    }
}

TEST_F(StagingTest, ListingIsOldestFirstAndWarnsAboutStrangers)
{
    // The folders are made in the order 2, 1, 3, and `{` sorts after the digits, so neither
    // creation order nor folder-name order would give the expected 1, 2, 3.
    make_folder(uuid(2), 10s);
    make_folder("{" + uuid(1) + "}", 30s);
    make_folder(uuid(3), 1s);
    home.write("data/import-staging/notes.txt", "x");
    testing::LogCapture log;
    const auto entries = list_import_staging(data_dir());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id, uuid(1));
    // An entry carries the parsed id and also the folder's name as it is on disk. The two differ
    // here, and a path built from the id would miss the braced folder.
    EXPECT_EQ(entries[0].name, "{" + uuid(1) + "}");
    EXPECT_EQ(entries[1].id, uuid(2));
    EXPECT_EQ(entries[2].id, uuid(3));
    EXPECT_TRUE(log.contains("import-staging: unexpected entry " + (root() / "notes.txt").string()));
    // A data folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(list_import_staging(home / "nowhere").empty());
}

TEST_F(StagingTest, PruningKeepsTheCapAndSparesKeptIdsInAnyForm)
{
    // Ages run from 1000 seconds for number 0 down to 938 for number 62, so a lower number is an
    // older folder, and a folder staged by the test itself is the youngest.
    for (int number = 0; number < 63; ++number)
        make_folder(uuid(number), std::chrono::seconds(1000 - number));
    stage_two();
    EXPECT_EQ(list_import_staging(data_dir()).size(), 64u) << "63 folders: nothing pruned";

    // 64 folders: the oldest two are kept by drafts (in other text forms), so the third goes.
    testing::LogCapture log;
    // Neither text equals its folder's name, so the ids spare their folders only if both sides are
    // compared in parsed form.
    const std::set<std::string> keep{"0B7C6A9E-41D2-4C4E-9A51-000000000000", "{" + uuid(1) + "}"};
    auto id = stage_import_assets(data_dir(), two_pictures(), keep);
    ASSERT_TRUE(id);
    // There were 64 folders and one is added, so one has to go. Numbers 0 and 1 are kept, which
    // makes number 2 the oldest that may be removed: 64 - 1 + 1 = 64.
    EXPECT_EQ(list_import_staging(data_dir()).size(), 64u);
    EXPECT_TRUE(fs::exists(root() / uuid(0)));
    EXPECT_TRUE(fs::exists(root() / uuid(1)));
    EXPECT_FALSE(fs::exists(root() / uuid(2)));
    EXPECT_TRUE(log.contains("import-staging: pruned " + (root() / uuid(2)).string() + " (over cap)"));

    // When the drafts' ids cannot be read nothing is pruned.
    auto unpruned = stage_import_assets(data_dir(), two_pictures(), std::nullopt);
    ASSERT_TRUE(unpruned);
    // The count may pass the cap here. Number 3 would have been next to go, and it is still there.
    EXPECT_EQ(list_import_staging(data_dir()).size(), 65u);
    EXPECT_TRUE(fs::exists(root() / uuid(3)));
}

TEST_F(StagingTest, ANonAssetNameStagesNothing)
{
    auto pictures = two_pictures();
    // Only the second name is bad. The empty listing below therefore shows that the good first
    // picture is not left behind in a half-filled folder.
    pictures[1].name = "../evil.png";
    auto id = stage_import_assets(data_dir(), pictures, std::set<std::string>{});
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().message(), "refusing to stage a non-asset file name");
    EXPECT_TRUE(list_import_staging(data_dir()).empty());
}

TEST_F(StagingTest, CommitPlacesThePicturesAndRemovesTheStaging)
{
    const auto pictures = two_pictures();
    const std::string id = stage_two();
    // The stray file is counted in the log and not copied, and it does not stop the staging folder
    // from being removed.
    home.write("data/import-staging/" + id + "/stray.txt", "not a picture");
    const auto document = home.write("workspace/notes/report.md", "# Report\n");
    testing::LogCapture log;
    // The id is given with braces and spaces to show that the command parses it before looking for
    // the folder. The answer is the number of files written.
    EXPECT_EQ(ok("commit_import_assets", {{"importId", " {" + id + "} "}, {"mdPath", document.string()}}), 2);
    // The pictures go beside the document, here in `notes`, and not at the top of the workspace.
    const fs::path assets = workspace() / "notes/assets";
    EXPECT_EQ(read_text(assets / pictures[0].name), kPng);
    EXPECT_EQ(read_text(assets / pictures[1].name), kGif);
    EXPECT_FALSE(fs::exists(import_staging_dir(data_dir(), id)));
    EXPECT_TRUE(log.contains("[Import] commit " + id + ": skipped 1 non-asset staging entries"));
    EXPECT_TRUE(log.contains("[Import] commit " + id + ": 2 written, 0 already present, 0 failed"));
    // The first commit removed the folder, so repeating it after full success is refused, unlike
    // the repeat after a partial failure further down.
    EXPECT_EQ(refused("commit_import_assets", {{"importId", id}, {"mdPath", document.string()}}),
              "Could not place the document's images: import staging not found");
}

TEST_F(StagingTest, CommitNeverOverwritesAFileAlreadyThere)
{
    const auto pictures = two_pictures();
    const std::string id = stage_two();
    const auto document = home.write("workspace/report.md", "# Report\n");
    // The existing file has the picture's name but other bytes. It counts as already present, so
    // the answer is 1, and since nothing failed the staging is still removed.
    home.write("workspace/assets/" + pictures[0].name, "the user's own bytes");
    EXPECT_EQ(ok("commit_import_assets", {{"importId", id}, {"mdPath", document.string()}}), 1);
    EXPECT_EQ(read_text(workspace() / "assets" / pictures[0].name), "the user's own bytes");
    EXPECT_EQ(read_text(workspace() / "assets" / pictures[1].name), kGif);
    EXPECT_FALSE(fs::exists(import_staging_dir(data_dir(), id)));
}

TEST_F(StagingTest, CommitRefusesALinkedAssetsFolder)
{
    const std::string id = stage_two();
    const auto document = home.write("workspace/report.md", "# Report\n");
    fs::create_directories(outside() / "target");
    fs::create_directory_symlink(outside() / "target", workspace() / "assets");
    EXPECT_EQ(refused("commit_import_assets", {{"importId", id}, {"mdPath", document.string()}}),
              "Could not place the document's images: the assets folder next to the document points elsewhere");
    // Checking the link's target shows that nothing was written through the link before the
    // refusal.
    EXPECT_TRUE(fs::is_empty(outside() / "target"));
    EXPECT_TRUE(fs::exists(import_staging_dir(data_dir(), id))) << "the staging stays for a later call";
}

TEST_F(StagingTest, CommitRefusals)
{
    const std::string id = stage_two();
    const auto document = home.write("workspace/report.md", "# Report\n");
    struct Case {
        const char* name;
        // Each argument is a pair that starts with a string, so nlohmann::json builds an object
        // from the braces and not an array.
        nlohmann::json args;
        std::string message;
    };
    // All cases use the same staged id, so no refusal may consume the staging. The check after the
    // loop covers them together.
    const Case cases[] = {
        {"nil id", {{"importId", "00000000-0000-0000-0000-000000000000"}, {"mdPath", document.string()}}, "Invalid import id"},
        {"not an id", {{"importId", "../../settings"}, {"mdPath", document.string()}}, "Invalid import id"},
        {"outside the workspace", {{"importId", id}, {"mdPath", (outside() / "x.md").string()}},
         "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, use Save As."},
        {"unknown id", {{"importId", "0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a01"}, {"mdPath", document.string()}},
         "Could not place the document's images: import staging not found"},
        {"folder", {{"importId", id}, {"mdPath", workspace().string()}},
         "Could not place the document's images: document path is not a file"},
        {"missing document", {{"importId", id}, {"mdPath", (workspace() / "gone.md").string()}},
         "Could not place the document's images: document not found"},
        {"missing argument", {{"importId", id}}, "invalid args `mdPath` for command `commit_import_assets`: command commit_import_assets missing required key mdPath"},
    };
    for (const auto& item : cases)
        EXPECT_EQ(refused("commit_import_assets", item.args), item.message) << item.name;
    EXPECT_TRUE(fs::exists(import_staging_dir(data_dir(), id)));
}

TEST_F(StagingTest, AnEmptyStagingCommitsNothing)
{
    const std::string id = "0b7c6a9e-41d2-4c4e-9a51-2f1d1b0e7a01";
    fs::create_directories(import_staging_dir(data_dir(), id));
    const auto document = home.write("workspace/report.md", "# Report\n");
    EXPECT_EQ(ok("commit_import_assets", {{"importId", id}, {"mdPath", document.string()}}), 0);
    // With nothing to place, not even an empty `assets` folder is made, yet the staging folder is
    // removed.
    EXPECT_FALSE(fs::exists(workspace() / "assets"));
    EXPECT_FALSE(fs::exists(import_staging_dir(data_dir(), id)));
}

TEST_F(StagingTest, AFailedPictureKeepsTheStagingForARepeatedCommit)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file modes do not bind the super-user";
    const auto pictures = two_pictures();
    const std::string id = stage_two();
    // The second picture is made unreadable, so the first can still be placed and the commit ends
    // in partial failure.
    const fs::path unreadable = import_staging_dir(data_dir(), id) / pictures[1].name;
    ::chmod(unreadable.c_str(), 0);
    const auto document = home.write("workspace/report.md", "# Report\n");
    EXPECT_EQ(refused("commit_import_assets", {{"importId", id}, {"mdPath", document.string()}}),
              "1 of the document's images could not be written; the rest are in place");
    EXPECT_TRUE(fs::exists(workspace() / "assets" / pictures[0].name));
    ::chmod(unreadable.c_str(), 0600);
    // The answer counts only what this call wrote. The first picture is in place from the failed
    // call, so the result is 1 and not 2, and with no failure left the staging goes.
    EXPECT_EQ(ok("commit_import_assets", {{"importId", id}, {"mdPath", document.string()}}), 1)
        << "the first picture counts as already present";
    EXPECT_FALSE(fs::exists(import_staging_dir(data_dir(), id)));
}

} // namespace
} // namespace ostrel::convert
