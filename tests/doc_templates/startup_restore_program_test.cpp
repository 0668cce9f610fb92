// The built-in starter playbooks put back in the template library at start-up, seen through
// `ostrel invoke` on a fresh data folder: the files on disk, the desktop's trash and the log lines
// the program writes.

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "doc_templates/builtin.hpp"
#include "doc_templates/library_fixture.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;

// Each test runs the real program on a temporary home folder, alters files in the template library
// between starts, and then compares the library's bytes, the trash and the log. Installation holds
// the folder and starts the program, while shipped and replaced derive the expected and the
// altered texts from the built-in templates themselves. One start passes its state to the next
// through the files on disk, so the order of steps within a test matters.
constexpr const char* kMsa = "services-msa-customer.playbook.md";
constexpr const char* kNda = "nda-mutual.playbook.md";
constexpr const char* kUslugi = "uslugi-b2b-zamawiajacy.playbook.md";
constexpr const char* kWzajemna = "nda-wzajemna.playbook.md";

// An unknown name records a failure but does not end the test; the caller goes on with an empty
// text.
std::string shipped(const std::string& file_name)
{
    for (const auto& builtin : doc_templates::builtin_templates())
        if (builtin.file_name == file_name)
            return std::string(builtin.text);
    ADD_FAILURE() << "no built-in " << file_name;
    return {};
}

// Changes the first occurrence only. A text that lacks `from` fails the test and comes back
// unchanged, so a built-in whose wording or version has moved on is reported here, not as a
// puzzling result later.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

struct Installation {
    TempDir home;
    fs::path library() const { return home / "data/templates"; }
    fs::path file(const std::string& name) const { return library() / name; }
    fs::path trash() const { return home / "xdg/Trash/files"; }

    // One whole start of the program (a command that needs the database); its standard error,
    // where the log goes.
    std::string start() const
    {
        // Both variables point below the temporary folder, which keeps the run away from the real
        // user's files and puts the trash where trash() looks for it.
        const std::map<std::string, std::string> env = {{"HOME", home.path().string()},
                                                        {"XDG_DATA_HOME", (home / "xdg").string()}};
        auto run = invoke(home.path().string(), "get_indexing_enabled", nlohmann::json::object(), env);
        // This holds for every start in these tests, including those whose restore fails: trouble
        // with the templates must not keep the program from running.
        EXPECT_EQ(run.exit_code, 0) << run.err;
        return run.err;
    }
    // Matches by content, because a trashed file may be given another name. A trash folder that
    // does not exist yet counts as 0.
    std::size_t in_trash(const std::string& text) const
    {
        std::size_t count = 0;
        if (fs::exists(trash()))
            for (const auto& entry : fs::directory_iterator(trash()))
                count += read_bytes(entry.path()) == text ? 1 : 0;
        return count;
    }
};

bool has(const std::string& log, const std::string& needle) { return log.find(needle) != std::string::npos; }

TEST(StartupRestore, FirstAndLaterStartsWriteOnlyWhatIsMissingOrOfAnotherVersion)
{
    Installation installation;
    // First start: the folder and all four files.
    auto log = installation.start();
    EXPECT_TRUE(has(log, "Restored 4 built-in document templates")) << log;
    for (const char* name : {kMsa, kNda, kUslugi, kWzajemna})
        EXPECT_EQ(read_bytes(installation.file(name)), shipped(name)) << name;

    // Second start: nothing written, no line.
    log = installation.start();
    // The needle leaves out the number, so a restore line with any count would fail this.
    EXPECT_FALSE(has(log, "built-in document templates")) << log;

    // A deleted built-in comes back alone.
    fs::remove(installation.file(kNda));
    log = installation.start();
    EXPECT_TRUE(has(log, "Restored 1 built-in document templates")) << log;
    EXPECT_EQ(read_bytes(installation.file(kNda)), shipped(kNda));

    // Another version, or no version line, is replaced; a hand edit goes to the trash first.
    const std::string older = replaced(shipped(kMsa), "version: 1.0.0", "version: 0.9.0");
    // A higher version is replaced just as a lower one is: what counts is that it differs from the
    // shipped one. The changed heading stands for the user's own edit.
    const std::string newer = replaced(replaced(shipped(kNda), "version: 1.0.0", "version: 2.0.0"), "## No licence", "## No licence at all");
    // The pattern takes in the indent and the line end, so the whole line goes and the rest of the
    // block stays well formed.
    const std::string unversioned = replaced(shipped(kUslugi), "  version: 1.0.0\n", "");
    write_bytes(installation.file(kMsa), older);
    write_bytes(installation.file(kNda), newer);
    write_bytes(installation.file(kUslugi), unversioned);
    log = installation.start();
    // Three of the four files were altered; the untouched one is not counted.
    EXPECT_TRUE(has(log, "Restored 3 built-in document templates")) << log;
    for (const char* name : {kMsa, kNda, kUslugi})
        EXPECT_EQ(read_bytes(installation.file(name)), shipped(name)) << name;
    EXPECT_EQ(installation.in_trash(older), 1u);
    EXPECT_EQ(installation.in_trash(newer), 1u);
    EXPECT_EQ(installation.in_trash(unversioned), 1u);

    // A hand edit that keeps the version stays.
    const std::string edited = shipped(kWzajemna) + "\n## Moja pozycja\n- Wymagana: nie\n- Priorytet: niski\n- Preferowane: coś\n";
    // The text differs from the shipped one but its version line does not, so content alone does
    // not trigger a restore.
    write_bytes(installation.file(kWzajemna), edited);
    log = installation.start();
    EXPECT_FALSE(has(log, "built-in document templates")) << log;
    EXPECT_EQ(read_bytes(installation.file(kWzajemna)), edited);
}

TEST(StartupRestore, FilesTheUserOwnsOrBrokeAreLeftAlone)
{
    Installation installation;
    installation.start();
    const std::string not_builtin = replaced(shipped(kMsa), "builtin: true", "builtin: false");
    // The quotes make the value a YAML string instead of a boolean, which does not mark the file
    // as built-in. The version is lowered as well, so that a mere version check would replace the
    // file and fail the test.
    const std::string quoted_true = replaced(replaced(shipped(kNda), "builtin: true", "builtin: 'true'"), "1.0.0", "0.1.0");
    const std::string no_block = "# Playbook: Mine\n";
    // The bracket is never closed, so the block cannot be parsed as YAML.
    const std::string broken = replaced(replaced(shipped(kWzajemna), "template:\n", "template: [\n"), "1.0.0", "0.1.0");
    write_bytes(installation.file(kMsa), replaced(not_builtin, "1.0.0", "0.1.0"));
    write_bytes(installation.file(kNda), quoted_true);
    write_bytes(installation.file(kUslugi), no_block);
    write_bytes(installation.file(kWzajemna), broken);
    auto log = installation.start();
    EXPECT_FALSE(has(log, "built-in document templates")) << log;
    // Such files are passed over silently, without even a warning.
    EXPECT_FALSE(has(log, "doc_templates: ")) << log;
    EXPECT_EQ(read_bytes(installation.file(kMsa)), replaced(not_builtin, "1.0.0", "0.1.0"));
    EXPECT_EQ(read_bytes(installation.file(kNda)), quoted_true);
    EXPECT_EQ(read_bytes(installation.file(kUslugi)), no_block);
    EXPECT_EQ(read_bytes(installation.file(kWzajemna)), broken);

    // Not UTF-8, or a folder in the file's place: a warning each, the file left.
    const std::string latin1 = "---\ntemplate:\n  builtin: true\n  version: 0.1.0\n---\n# Caf\xe9\n";
    // The block alone would call for a replacement, being marked built-in with another version;
    // the byte 0xE9 before a line end is what makes the text invalid UTF-8.
    write_bytes(installation.file(kMsa), latin1);
    fs::remove(installation.file(kNda));
    // The inner folder keeps the outer one from being empty, so a plain remove could not clear it
    // away.
    fs::create_directories(installation.file(kNda) / "in-the-way");
    log = installation.start();
    EXPECT_TRUE(has(log, "ostrel_lib::doc_templates")) << log;
    EXPECT_TRUE(has(log, std::string("doc_templates: cannot read built-in ") + kMsa + ": ")) << log;
    EXPECT_TRUE(has(log, std::string("doc_templates: cannot read built-in ") + kNda + ": ")) << log;
    EXPECT_FALSE(has(log, "built-in document templates")) << log;
    EXPECT_EQ(read_bytes(installation.file(kMsa)), latin1);
    EXPECT_TRUE(fs::is_directory(installation.file(kNda) / "in-the-way"));
}

TEST(StartupRestore, AnEditTheTrashRefusesStaysWithAWarning)
{
    Installation installation;
    installation.start();
    const std::string older = replaced(shipped(kMsa), "version: 1.0.0", "version: 0.9.0");
    write_bytes(installation.file(kMsa), older);
    // A missing file has nothing to put in the trash, so it can still be restored. It shows that
    // the failure on the first file does not stop the others, hence the count of 1 below.
    fs::remove(installation.file(kNda));
    // A file where the trash folder belongs: the trash cannot take anything.
    fs::create_directories(installation.home / "xdg");
    write_bytes(installation.home / "xdg/Trash", "not a folder");
    auto log = installation.start();
    EXPECT_TRUE(has(log, std::string("doc_templates: cannot restore ") + kMsa + ": ")) << log;
    EXPECT_TRUE(has(log, "Restored 1 built-in document templates")) << log;
    EXPECT_EQ(read_bytes(installation.file(kMsa)), older);
    EXPECT_EQ(read_bytes(installation.file(kNda)), shipped(kNda));
}

TEST(StartupRestore, ALibraryFolderThatCannotBeMadeOnlyEndsTheRestore)
{
    Installation installation;
    // Written before any start, so the program meets the obstacle on its first attempt to make the
    // folder.
    write_bytes(installation.library(), "a file where the folder belongs");
    auto log = installation.start();
    EXPECT_TRUE(has(log, "doc_templates: cannot create ")) << log;
    EXPECT_TRUE(has(log, "Built-in document templates not restored: The template library could not be opened.")) << log;
    EXPECT_EQ(read_bytes(installation.library()), "a file where the folder belongs");
}

} // namespace
} // namespace ostrel::testing
