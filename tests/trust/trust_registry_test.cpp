// The trust registry on a real application data folder: approvals kept across a restart, moved
// and copied playbooks, edits, damaged and unreadable files, and saves that fail.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "playbook/parser.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "trust/content_hash.hpp"
#include "trust/playbook_loader.hpp"
#include "trust/trust_registry.hpp"

namespace ostrel::trust {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// It has a single position, which is the count the saved entry must show.
const std::string kPlaybook = "# Playbook: Supply\n## Cap\n- Preferred: 12 months\n";

// The bytes go out unchanged, which the size limits and the invalid UTF-8 cases depend on. The
// stream is a temporary, so it is flushed and closed before the function returns and the next read
// sees the whole text.
void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A directory iterator gives entries in no set order, so the names are sorted before they are
// compared. Subfolders are listed by name but not entered.
std::vector<std::string> files_in(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The application data folder is only named here and not created, so a test can see whether the
// registry makes it. Playbooks lie in a separate folder, and a registry opened again on the same
// path reads what an earlier one saved.
class TrustRegistryTest : public ::testing::Test {
protected:
    fs::path app_data() const { return m_home.path() / "data"; }
    fs::path workspace() const { return m_home.path() / "work"; }
    fs::path trust_file() const { return app_data() / "trust.yaml"; }

    // A playbook file written and loaded as the approve command loads it.
    LoadedPlaybook playbook_at(const std::string& name, const std::string& text = kPlaybook)
    {
        write(workspace() / name, text);
        auto loaded = load_playbook_file((workspace() / name).string());
        EXPECT_TRUE(loaded) << loaded.error().message();
        return loaded ? *loaded : LoadedPlaybook{};
    }

    // This is more than a query: when known content turns up under a new path, the check also
    // records that path in the registry. A test that counts entries must take its checks into
    // account.
    TrustStateKind check(TrustRegistry& trust, const LoadedPlaybook& loaded)
    {
        return check_playbook_trust(trust, loaded.path, loaded.hash).kind;
    }

    TempDir m_home;
};

TEST_F(TrustRegistryTest, AnApprovalOutlivesARestartAndSurvivesABlankLineButNotAnEdit)
{
    auto trust = open_trust_registry(app_data());
    const LoadedPlaybook loaded = playbook_at("a.playbook.md");
    EXPECT_EQ(check(*trust, loaded), TrustStateKind::Unapproved);
    EXPECT_FALSE(fs::exists(app_data())) << "no file is made before the first change";

    ASSERT_TRUE(approve_playbook_file(loaded.path, loaded.hash, *trust));
    // The file must begin with the notice and the version line, so the text is compared from its
    // first byte.
    const std::string text = read_text(trust_file());
    EXPECT_TRUE(text.starts_with(
        "# Ostrel trust registry (ADR-0029). Managed by the app; editing it by hand is not supported.\nversion: 1\n"))
        << text;
    EXPECT_TRUE(load_snapshot(app_data(), loaded.hash));

    // A second registry on the same folder stands in for the restart: what it knows can come only
    // from the files.
    trust = open_trust_registry(app_data());
    EXPECT_EQ(check(*trust, loaded), TrustStateKind::Approved);
    ASSERT_EQ(trust->state().playbooks.size(), 1u);
    const PlaybookEntry entry = trust->state().playbooks[0];
    EXPECT_EQ(entry.path, loaded.path);
    EXPECT_EQ(entry.positions, 1u);
    EXPECT_TRUE(entry.approved_at.ends_with("+00:00")) << entry.approved_at;

    // Two more line ends at the end of the file change its bytes but not its approval.
    EXPECT_TRUE(load_approved_playbook(playbook_at("a.playbook.md", kPlaybook + "\n\n").path, *trust));
    const LoadedPlaybook edited = playbook_at("a.playbook.md", "# Playbook: Supply\n## Cap\n- Preferred: 24 months\n");
    const TrustState state = check_playbook_trust(*trust, edited.path, edited.hash);
    EXPECT_EQ(state.kind, TrustStateKind::Changed);
    EXPECT_EQ(state.previous_hash, loaded.hash);
    EXPECT_EQ(load_approved_playbook(edited.path, *trust).error().message(),
              "This playbook changed since it was approved. Review and approve it first.");
    // The file now says 24 months, but the hash passed in is that of the 12 month version. An
    // approval counts only for the content that was previewed, so a file edited in between is
    // refused.
    EXPECT_EQ(approve_playbook_file(edited.path, loaded.hash, *trust).error().message(),
              "The playbook changed since the preview. Review it again.");

    // Re-approved with the new content: one entry, the old snapshot gone.
    ASSERT_TRUE(approve_playbook_file(edited.path, edited.hash, *trust));
    EXPECT_EQ(trust->state().playbooks.size(), 1u);
    EXPECT_FALSE(load_snapshot(app_data(), loaded.hash));
    // substr(7) cuts off the prefix "sha256:", which is 7 characters long, and the digits left are
    // the name of the snapshot file.
    EXPECT_EQ(files_in(app_data() / "trust" / "playbooks"), std::vector<std::string>{edited.hash.substr(7) + ".json"});
}

TEST_F(TrustRegistryTest, MovedAndCopiedPlaybooksKeepTheirApproval)
{
    auto trust = open_trust_registry(app_data());
    const LoadedPlaybook original = playbook_at("a.playbook.md");
    ASSERT_TRUE(approve_playbook(*trust, original.path, original.parsed));
    // Kept to show that neither a copy nor a move counts as a new approval: both entries must go
    // on carrying this time.
    const std::string approved_at = trust->state().playbooks[0].approved_at;

    // A copy: the original still exists, so a second entry is added.
    const LoadedPlaybook copy = playbook_at("b.playbook.md");
    // The check itself adds the second entry. It must run before the rename below, while the
    // original still exists, or the content would count as moved.
    EXPECT_EQ(check(*trust, copy), TrustStateKind::Approved);
    ASSERT_EQ(trust->state().playbooks.size(), 2u);
    EXPECT_EQ(trust->state().playbooks[1].path, copy.path);
    EXPECT_EQ(trust->state().playbooks[1].approved_at, approved_at);

    // A move: the original is gone, so its entry takes the new path.
    fs::rename(workspace() / "a.playbook.md", workspace() / "c.playbook.md");
    auto moved = load_approved_playbook((workspace() / "c.playbook.md").string(), *trust);
    ASSERT_TRUE(moved) << moved.error().message();
    // A new registry reads the file, so this proves that the new path was saved and not just
    // changed in memory. The moved entry keeps its place in the list, before the copy.
    const auto entries = open_trust_registry(app_data())->state().playbooks; // as saved
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, moved->path);
    EXPECT_EQ(entries[0].approved_at, approved_at);
    EXPECT_EQ(check_playbook_trust(*trust, original.path, original.hash).kind, TrustStateKind::Approved)
        << "the same content is approved wherever it lies";
}

TEST_F(TrustRegistryTest, DamagedFilesAreMovedAsideAndBadEntriesDropped)
{
    // A well-formed hash is the prefix and 64 hex digits in lower case.
    const std::string good_hash = "sha256:" + std::string(64, 'a');
    struct Case {
        const char* what;
        std::string text;
        const char* warning; // none: the file stays and loads
    };
    // A file refused as a whole is set aside and the registry starts empty. An entry that lacks
    // positions counts as such damage, while the malformed hash further down costs only its own
    // entry. A file with just a version is valid and stays where it is.
    const Case cases[] = {
        {"empty", "", "trust registry: unparsable; starting empty"},
        {"only the comment", "# Ostrel trust registry\n", "trust registry: unparsable; starting empty"},
        {"version 2", "version: 2\n", "trust registry: unsupported version 2; starting empty"},
        {"not UTF-8", "version: 1\n# \xFF\n", "trust registry: unreadable (invalid data); starting empty"},
        {"a key twice", "version: 1\nversion: 1\n", "trust registry: unparsable; starting empty"},
        {"an entry without positions", "version: 1\nplaybooks:\n- path: /a\n  hash: " + good_hash + "\n  approved_at: x\n",
         "trust registry: unparsable; starting empty"},
        {"no lists at all", "version: 1\n", nullptr},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, because the number of files left in it is checked.
        TempDir home;
        const fs::path folder = home.path();
        write(folder / "trust.yaml", c.text);
        // The capture has to exist before the registry is opened, since the warning is written
        // during the opening.
        testing::LogCapture log;
        auto trust = open_trust_registry(folder);
        EXPECT_TRUE(trust->state().playbooks.empty()) << c.what;
        if (c.warning) {
            EXPECT_TRUE(log.contains(c.warning)) << c.what;
            EXPECT_FALSE(fs::exists(folder / "trust.yaml")) << c.what;
            const auto names = files_in(folder);
            ASSERT_EQ(names.size(), 1u) << c.what;
            EXPECT_TRUE(names[0].starts_with("trust.yaml.corrupt-")) << names[0];
            // The time in the name is not known in advance, so only its length is compared, using
            // a sample with 8 digits, a dash and 6 digits.
            EXPECT_EQ(names[0].size(), std::string("trust.yaml.corrupt-20261215-204500").size()) << names[0];
        } else {
            EXPECT_TRUE(fs::exists(folder / "trust.yaml")) << c.what;
        }
    }

    // Entries with a malformed hash or without a document are dropped; the file keeps them.
    const std::string upper = "sha256:" + std::string(64, 'A');
    // Of the two playbooks, the second must load in spite of its unknown key, and its 4294967295
    // positions are the largest value 32 unsigned bits can hold. Of the two exceptions, the first
    // has no document and is dropped.
    const std::string text = "version: 1\nplaybooks:\n- {path: /x, hash: '" + upper +
                             "', approved_at: t, positions: 1}\n- {path: /y, hash: '" + good_hash +
                             "', approved_at: t, positions: 4294967295, extra: [1]}\nexceptions:\n"
                             "- {hash: '" + good_hash + "', recorded_at: t}\n- {document: d, hash: '" + good_hash +
                             "', recorded_at: t}\n";
    write(app_data() / "trust.yaml", text);
    auto trust = open_trust_registry(app_data());
    const TrustFile state = trust->state();
    ASSERT_EQ(state.playbooks.size(), 1u);
    EXPECT_EQ(state.playbooks[0].path, "/y");
    EXPECT_EQ(state.playbooks[0].positions, 4294967295u);
    ASSERT_EQ(state.exceptions.size(), 1u);
    EXPECT_EQ(state.exceptions[0].document, "d");
    // Dropping entries happens in memory only: opening the registry must not rewrite the file.
    EXPECT_EQ(read_text(trust_file()), text);
}

TEST_F(TrustRegistryTest, AnUnreadableFileIsLeftInPlaceAndNeverOverwritten)
{
    // A file that exists but cannot be read; permissions would not stop the superuser, so the
    // read fails here on a folder in the file's place.
    const LoadedPlaybook loaded = playbook_at("a.playbook.md");
    // The subfolder serves as a marker: if it is still there at the end, the folder was neither
    // moved aside nor replaced.
    fs::create_directories(trust_file() / "kept");
    testing::LogCapture log;
    auto trust = open_trust_registry(app_data());
    EXPECT_TRUE(log.contains("trust registry: unreadable (is a directory); starting empty"));
    EXPECT_TRUE(fs::exists(trust_file() / "kept")) << "nothing is moved aside";
    EXPECT_EQ(check(*trust, loaded), TrustStateKind::Unapproved);
    // The registry starts empty after the failed read, so a save from this state would replace
    // approvals it never saw. That is why approving and recording are both refused.
    EXPECT_EQ(approve_playbook_file(loaded.path, loaded.hash, *trust).error().message(), "The approval could not be saved.");
    EXPECT_TRUE(log.contains("playbook approval not saved"));
    EXPECT_FALSE(record_exceptions_hash(*trust, "doc", loaded.hash));
    EXPECT_TRUE(trust->state().playbooks.empty()) << "a refused save changes nothing in memory";
    EXPECT_TRUE(fs::exists(trust_file() / "kept"));

    // The superuser can read a file whatever its mode, so the permission part would fail for the
    // wrong reason.
    if (::geteuid() == 0)
        return;
    // A file without read permission: left alone, and its approvals come back once it can be read.
    fs::remove_all(trust_file());
    // A separate registry makes this approval, as the one in trust was opened while the folder
    // stood in the file's place.
    ASSERT_TRUE(approve_playbook(*open_trust_registry(app_data()), loaded.path, loaded.parsed));
    const std::string before = read_text(trust_file());
    ASSERT_EQ(::chmod(trust_file().c_str(), 0), 0);
    trust = open_trust_registry(app_data());
    EXPECT_TRUE(log.contains("trust registry: unreadable (permission denied); starting empty"));
    // Replacing a file takes write permission on its folder, which is still there, so the mode of
    // the file alone would not stop a save. The registry has to refuse because its own read
    // failed.
    EXPECT_FALSE(approve_playbook(*trust, loaded.path, loaded.parsed));
    // The permission must be given back before the test can read the file and compare it with the
    // earlier text.
    ASSERT_EQ(::chmod(trust_file().c_str(), 0644), 0);
    EXPECT_EQ(read_text(trust_file()), before);
    EXPECT_EQ(check(*open_trust_registry(app_data()), loaded), TrustStateKind::Approved);
}

TEST_F(TrustRegistryTest, AFailedSaveLeavesTheStateAsItWas)
{
    auto trust = open_trust_registry(app_data());
    const LoadedPlaybook first = playbook_at("a.playbook.md");
    ASSERT_TRUE(approve_playbook(*trust, first.path, first.parsed));
    ASSERT_TRUE(record_exceptions_hash(*trust, "doc", first.hash));
    // A copy of the state, with one approval and one exceptions hash in it, for the comparison at
    // the end.
    const TrustFile state = trust->state();

    // A folder that is not empty cannot be replaced by the new file: every save fails.
    fs::remove(trust_file());
    fs::create_directories(trust_file() / "blocker");
    // The content differs from the first playbook, so this needs a new approval. The copy checked
    // further down has the first playbook's content and is approved already.
    const LoadedPlaybook second = playbook_at("b.playbook.md", "# Playbook: Other\n## Term\n- Preferred: 30 days\n");
    auto approved = approve_playbook(*trust, second.path, second.parsed);
    ASSERT_FALSE(approved);
    EXPECT_TRUE(approved.error().message().starts_with("write trust registry: ")) << approved.error().message();
    EXPECT_FALSE(record_exceptions_hash(*trust, "other", first.hash));
    EXPECT_FALSE(forget_exceptions_hash(*trust, "doc"));
    // A copied playbook whose path update cannot be saved is still approved, and not recorded.
    testing::LogCapture log;
    // The content is approved, so the answer must not depend on whether the new path can be saved.
    // The failure is only logged.
    EXPECT_EQ(check(*trust, playbook_at("c.playbook.md")), TrustStateKind::Approved);
    EXPECT_TRUE(log.contains("trust registry: path update not saved"));
    // The whole state is compared, so an entry added, removed or altered in memory by one of the
    // failed saves would show.
    EXPECT_EQ(trust->state(), state);
}

TEST_F(TrustRegistryTest, ExceptionsHashes)
{
    auto trust = open_trust_registry(app_data());
    const std::string hash = "sha256:" + std::string(64, 'b');
    EXPECT_EQ(record_exceptions_hash(*trust, "", hash).error().message(), "not a document id and content hash");
    // The prefix is right, but a single upper case digit follows it, so nothing is recorded.
    EXPECT_EQ(record_exceptions_hash(*trust, "doc", "sha256:B").error().message(), "not a document id and content hash");
    // Forgetting a document that was never recorded succeeds, and the check below shows that it
    // does not even create the file.
    EXPECT_TRUE(forget_exceptions_hash(*trust, "doc"));
    EXPECT_FALSE(fs::exists(trust_file())) << "nothing to forget writes nothing";

    ASSERT_TRUE(record_exceptions_hash(*trust, "doc", hash));
    // The time of the last write is kept to show that recording the same hash again leaves the
    // file alone.
    const auto written = fs::last_write_time(trust_file());
    ASSERT_TRUE(record_exceptions_hash(*trust, "doc", hash));
    EXPECT_EQ(fs::last_write_time(trust_file()), written);
    EXPECT_TRUE(exceptions_hash_matches(*trust, "doc", hash));
    EXPECT_FALSE(exceptions_hash_matches(*trust, "", hash));

    ASSERT_TRUE(forget_exceptions_hash(*trust, "doc"));
    EXPECT_FALSE(exceptions_hash_matches(*trust, "doc", hash));

    // A full list: the 5001st document pushes out the oldest.
    TrustFile full;
    // The list is filled to its limit, from d0 to d4999. Recording "new" would make 5001, so d0 at
    // the front is dropped, d1 becomes the first and "new" the last.
    for (int document = 0; document < 5000; ++document)
        full.exceptions.push_back({"d" + std::to_string(document), hash, "2026-01-01T00:00:00+00:00"});
    // The file is written in one go from the serialized list, which avoids 5000 separate saves,
    // and the registry is then opened again to read it.
    write(trust_file(), *trust_file_text(full));
    trust = open_trust_registry(app_data());
    ASSERT_TRUE(record_exceptions_hash(*trust, "new", hash));
    const TrustFile state = open_trust_registry(app_data())->state();
    ASSERT_EQ(state.exceptions.size(), 5000u);
    EXPECT_EQ(state.exceptions.front().document, "d1");
    EXPECT_EQ(state.exceptions.back().document, "new");
}

TEST(PlaybookLoader, Refusals)
{
    TempDir home;
    const fs::path folder = home.path();
    write(folder / "ok.playbook.md", kPlaybook);
    write(folder / "terms.md", kPlaybook);
    // The link has a valid name but points to terms.md. Its refusal below speaks of the file name,
    // so the ending is checked on the target and not on the link.
    fs::create_symlink(folder / "terms.md", folder / "link.playbook.md");
    fs::create_directories(folder / "dir.playbook.md");
    // The limit is 1024 * 1024 = 1048576 bytes. This file is one byte over it.
    write(folder / "big.playbook.md", std::string(1024 * 1024 + 1, 'x'));
    // The padding brings the file to exactly 1048576 bytes, which is still allowed. Line ends are
    // used so that the text remains a playbook.
    write(folder / "exact.playbook.md", kPlaybook + std::string(1024 * 1024 - kPlaybook.size(), '\n'));
    // The bytes B3 and B9 can only continue a character in UTF-8, and after a space there is none
    // to continue.
    write(folder / "cp1250.playbook.md", "# Playbook: Umowa \xB3\xB9\n");
    write(folder / "broken.playbook.md", "no title\n");
    struct Case {
        std::string path;
        const char* expected; // none: it loads
    };
    // A path of blanks counts as no selection, but a blank after a real name is not trimmed, so
    // that name fails on its ending. The broken playbook loads, because format errors are kept
    // with the parsed content and are refused only when it is approved or used.
    const Case cases[] = {
        {"", "No playbook selected."},
        {"   ", "No playbook selected."},
        {(folder / "ok.playbook.md ").string(), "A playbook file name must end in .playbook.md."},
        {(folder / "missing.playbook.md").string(), "The playbook file could not be found."},
        {(folder / "link.playbook.md").string(), "A playbook file name must end in .playbook.md."},
        {(folder / "dir.playbook.md").string(), "The playbook path is not a file."},
        {(folder / "big.playbook.md").string(), "The playbook file is larger than 1 MB."},
        {(folder / "cp1250.playbook.md").string(), "The playbook is not a UTF-8 text file."},
        {(folder / "exact.playbook.md").string(), nullptr},
        {(folder / "broken.playbook.md").string(), nullptr},
    };
    for (const Case& c : cases) {
        auto loaded = load_playbook_file(c.path);
        if (c.expected) {
            ASSERT_FALSE(loaded) << c.path;
            EXPECT_EQ(loaded.error().message(), c.expected) << c.path;
        } else {
            EXPECT_TRUE(loaded) << c.path << ": " << loaded.error().message();
        }
    }
    // The ending is matched without regard to case, and the file name is given back as it is
    // written on disk.
    write(folder / "UPPER.PLAYBOOK.MD", kPlaybook);
    auto upper = load_playbook_file((folder / "UPPER.PLAYBOOK.MD").string());
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->file_name, "UPPER.PLAYBOOK.MD");

    auto trust = open_trust_registry(folder / "data");
    // This playbook is not approved either, but the format errors are named first, since approving
    // it would not be possible before they are fixed.
    EXPECT_EQ(load_approved_playbook((folder / "broken.playbook.md").string(), *trust).error().message(),
              "This playbook has format errors. Fix them and approve it again.");
    EXPECT_EQ(load_approved_playbook((folder / "ok.playbook.md").string(), *trust).error().message(),
              "This playbook is not approved on this computer. Review and approve it first.");
    EXPECT_EQ(approve_playbook_file((folder / "broken.playbook.md").string(), "", *trust).error().message(),
              "This playbook has format errors. Fix them before approving.");
}

} // namespace
} // namespace ostrel::trust
