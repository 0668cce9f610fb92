/*
 * Runs the operations that add, remove, reorder and switch indexing of workspace roots against a
 * settings file and a database that belong to one test's Installation. A typical test makes
 * folders below install.workspace(), calls an operation, and then reads the outcome back from
 * outside: the stored settings, the calls the watcher recorded, the log, or rows in the index
 * tables. Refusals are checked by comparing the raw settings text before and after. Expected paths
 * are built with canonical_text, because the stored form of a root is its canonical path, while
 * the calls often pass another spelling. The last two tests cover the JSON forms and the watching
 * of restored roots.
 */
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "documents/documents_test_support.hpp"
#include "documents/workspace_root_operations.hpp"
#include "documents/workspace_root_records.hpp"
#include "settings/settings_store.hpp"
#include "support/log_capture.hpp"

namespace ostrel::documents {
namespace {

namespace fs = std::filesystem;
using testing::Installation;
using testing::RecordingWatcher;

// Reads the settings anew on every call, so a test sees what was saved. A failed read marks the
// test as failed and yields an empty list, which lets the caller's own comparison still run.
std::vector<WorkspaceRoot> stored_roots(const Installation& install)
{
    auto settings = read_user_config(install.config());
    EXPECT_TRUE(settings) << settings.error().message();
    return settings ? settings->workspaces.roots : std::vector<WorkspaceRoot>{};
}

// A missing settings file counts as empty text, so a before and after comparison also works when
// nothing was saved yet. Comparing text is stricter than comparing parsed roots: a rewrite that
// changed only the formatting would show up too.
std::string settings_bytes(const Installation& install)
{
    return fs::exists(install.config().settings_path()) ? testing::read_text(install.config().settings_path()) : "";
}

// Flattens the two layers of an add: the outer result says whether the root was added, the inner
// optional holds the warning. A refused add becomes "<failed>", which differs from both nullopt
// and the real warnings, so it can't pass for an add without a warning.
std::optional<std::string> warning_of(const Result<std::optional<std::string>>& added)
{
    EXPECT_TRUE(added) << (added ? std::string() : added.error().message());
    return added ? *added : std::optional<std::string>("<failed>");
}

// fs::canonical resolves links and dot parts and throws when the path does not exist. Tests that
// delete a folder must therefore take its text before the deletion.
std::string canonical_text(const fs::path& path)
{
    return fs::canonical(path).string();
}

TEST(AddRoot, StoresTheCanonicalFolderAtTheEnd)
{
    Installation install;
    RecordingWatcher watcher;
    fs::create_directories(install.workspace() / "one");
    // The inner folder "sub" has to exist, since the second add goes through link/sub/.. and ends
    // at "two".
    fs::create_directories(install.workspace() / "two" / "sub");
    fs::create_symlink(install.workspace() / "two", install.workspace() / "link");

    ASSERT_EQ(warning_of(add_root_to_config(install.config(), &watcher, (install.workspace() / "one").string())),
              std::optional<std::string>());
    // Relative parts, a trailing slash and a link all name the canonical folder.
    const auto added = add_root_to_config(install.config(), &watcher,
                                          (install.workspace() / "link" / "sub" / ".." / "").string());
    ASSERT_TRUE(added) << added.error().message();
    EXPECT_EQ(*added, std::nullopt);

    // The order matters here: the second root comes after the first. The false flags show that a
    // new root starts with indexing off.
    const std::vector<WorkspaceRoot> expected = {{canonical_text(install.workspace() / "one"), false},
                                                 {canonical_text(install.workspace() / "two"), false}};
    EXPECT_EQ(stored_roots(install), expected);
    // The watcher receives the canonical text that was stored, not the spelling with the link that
    // was passed in.
    EXPECT_EQ(watcher.watched, (std::vector<std::string>{expected[0].path, expected[1].path}));
}

TEST(AddRoot, HomeFolderPrefix)
{
    Installation install;
    RecordingWatcher watcher;
    const char* old_home = std::getenv("HOME");
    // Copied before setenv, because the text getenv points to may change or vanish once the
    // variable is set. Afterwards old_home serves only to tell an unset variable from a set one.
    const std::string saved = old_home ? old_home : "";
    setenv("HOME", install.workspace().c_str(), 1);
    fs::create_directories(install.workspace() / "Notes");
    const auto added = add_root_to_config(install.config(), &watcher, "~/Notes");
    // HOME belongs to the whole process, so it is put back before the first ASSERT, which would
    // leave the test early. An unset variable is unset again, not left as an empty string.
    if (old_home)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
    ASSERT_TRUE(added) << added.error().message();
    EXPECT_EQ(stored_roots(install).at(0).path, canonical_text(install.workspace() / "Notes"));
}

TEST(AddRoot, RefusalsLeaveTheSettingsAlone)
{
    Installation install;
    RecordingWatcher watcher;
    const fs::path root = install.workspace() / "root";
    fs::create_directories(root / "inner");
    // Differs from "root" only in letter case, so this test needs a file system that tells the two
    // apart. On one that does not, this line would find the existing folder.
    fs::create_directories(install.workspace() / "Root");
    install.dir().write("workspace/file.md", "x");
    ASSERT_TRUE(add_root_to_config(install.config(), &watcher, root.string()));
    // Taken after the one successful add, so the refusals below are measured against settings that
    // already hold a root.
    const std::string before = settings_bytes(install);

    struct Case {
        std::string path;
        std::string error;
    };
    const std::string canonical_root = canonical_text(root);
    // The messages differ in which spelling they quote: a missing path and a repeated root are
    // quoted as passed, while a plain file and a nested root are quoted in canonical form.
    const Case cases[] = {
        {(install.workspace() / "missing").string(), "Path does not exist: " + (install.workspace() / "missing").string()},
        {(install.workspace() / "file.md").string(),
         "Path is not a directory: " + canonical_text(install.workspace() / "file.md")},
        {root.string(), "Root already exists: " + root.string()},
        {(root / "inner").string(),
         "Nested root: " + canonical_text(root / "inner") + " is inside existing root " + canonical_root},
    };
    for (const Case& c : cases) {
        const auto added = add_root_to_config(install.config(), &watcher, c.path);
        ASSERT_FALSE(added) << c.path;
        EXPECT_EQ(added.error().message(), c.error);
    }
    // The reverse nesting: the new folder would contain the existing root. Only the start of the
    // message is compared.
    const auto outer = add_root_to_config(install.config(), &watcher, install.workspace().string());
    ASSERT_FALSE(outer);
    EXPECT_TRUE(outer.error().message().starts_with("Nested root: ")) << outer.error().message();
    // Must stay ahead of the final add below, which succeeds and does change the settings.
    EXPECT_EQ(settings_bytes(install), before);

    // Another letter case is another folder here, and may become a root of its own.
    EXPECT_TRUE(add_root_to_config(install.config(), &watcher, (install.workspace() / "Root").string()));
}

TEST(AddRoot, SizeWarningAboveTenThousandFiles)
{
    Installation install;
    RecordingWatcher watcher;
    const fs::path exact = install.workspace() / "exact";
    // Exactly the limit, two levels down, so the count has to descend into subfolders to reach it.
    testing::write_many_files(exact / "deep" / "er", kRootFileLimit);
    // Links are neither counted nor followed.
    fs::create_symlink(exact / "deep", exact / "loop");
    fs::create_symlink(exact / "deep" / "er" / "f0.txt", exact / "file-link");
    // Had either link been counted or followed, the result would be above kRootFileLimit and the
    // add below would give a warning.
    EXPECT_EQ(count_root_files(exact), kRootFileLimit);
    // The boundary case: a folder holding exactly the limit gives no warning.
    EXPECT_EQ(warning_of(add_root_to_config(install.config(), &watcher, exact.string())), std::optional<std::string>());

    const fs::path over = install.workspace() / "over";
    testing::write_many_files(over, kRootFileLimit);
    // The one file that tips the count over, which also shows that names with a leading dot are
    // counted.
    install.dir().write("workspace/over/.hidden", "x");
    EXPECT_EQ(count_root_files(over), kRootFileLimit + 1);
    EXPECT_EQ(warning_of(add_root_to_config(install.config(), &watcher, over.string())),
              std::optional<std::string>("This folder contains over 10000 files. Performance may be affected."));

    // Without a watcher the two warnings are joined by one space; the root is added all the same
    // (here to the settings of a second installation, so the big folder is written once).
    const OstrelConfig second(install.dir() / "second");
    fs::create_directories(second.app_data_dir());
    EXPECT_EQ(warning_of(add_root_to_config(second, nullptr, over.string())),
              std::optional<std::string>("This folder contains over 10000 files. Performance may be affected. "
                                         "Folder added, but not watched: File watcher is unavailable this session. "
                                         "Restart the app to watch folders."));
    // Still "exact" and "over": the add to the second installation left these settings alone.
    EXPECT_EQ(stored_roots(install).size(), 2u);
}

TEST(AddRoot, WatchFailuresBecomeWarnings)
{
    Installation install;
    testing::LogCapture logs;
    RecordingWatcher watcher;
    // Set before the add, so the watch call made during the add is the one that fails.
    watcher.fail_watch = true;
    const fs::path root = install.workspace() / "w";
    fs::create_directories(root);
    EXPECT_EQ(warning_of(add_root_to_config(install.config(), &watcher, root.string())),
              std::optional<std::string>("Folder added, but changes in it won't be detected until you restart the app."));
    // The cause and the canonical path go to the log, while the warning returned to the caller
    // carries neither.
    EXPECT_TRUE(logs.contains("ostrel_lib::commands::workspace: Failed to watch new root \"" + canonical_text(root) +
                              "\": Failed to watch"));
    // A failed watch does not undo the add; the root stays stored.
    EXPECT_EQ(stored_roots(install).size(), 1u);

    const fs::path other = install.workspace() / "v";
    fs::create_directories(other);
    // A null watcher is worded differently from a watcher that fails, so the two cases stay
    // distinguishable for the user.
    EXPECT_EQ(warning_of(add_root_to_config(install.config(), nullptr, other.string())),
              std::optional<std::string>("Folder added, but not watched: File watcher is unavailable this session. "
                                         "Restart the app to watch folders."));
}

// Eight threads change the same settings file. If two adds could read the same old list and both
// save, the later save would drop the other's root and fewer than eight would remain.
TEST(AddRoot, ConcurrentAddsKeepEveryRoot)
{
    Installation install;
    constexpr int kRoots = 8;
    for (int index = 0; index < kRoots; ++index)
        fs::create_directories(install.workspace() / ("r" + std::to_string(index)));
    std::vector<std::thread> threads;
    // The index is captured by value because the loop variable moves on while the thread runs. The
    // installation is captured by reference, which holds because the threads are joined before it
    // is destroyed.
    for (int index = 0; index < kRoots; ++index)
        threads.emplace_back([&, index] {
            EXPECT_TRUE(add_root_to_config(install.config(), nullptr,
                                           (install.workspace() / ("r" + std::to_string(index))).string()));
        });
    for (std::thread& thread : threads)
        thread.join();
    // Only the number is compared, since the order in which the threads get to save is not fixed.
    EXPECT_EQ(stored_roots(install).size(), static_cast<std::size_t>(kRoots));
}

TEST(RemoveRoot, CleansTheIndexDataOfItsDocumentsOnly)
{
    Installation install;
    testing::LogCapture logs;
    RecordingWatcher watcher;
    const fs::path docs = install.workspace() / "Docs";
    fs::create_directories(docs / "sub");
    // This folder and Docs2 are the near misses: one differs from the removed root only in letter
    // case, the other begins with its full text. A plain prefix match without a separator would
    // wrongly take in Docs2/d.md.
    fs::create_directories(install.workspace() / "docs");
    fs::create_directories(install.workspace() / "Docs2");
    ASSERT_TRUE(add_root_to_config(install.config(), &watcher, docs.string()));
    ASSERT_TRUE(add_root_to_config(install.config(), &watcher, (install.workspace() / "docs").string()));

    const std::string root = canonical_text(docs);
    const std::string sibling = canonical_text(install.workspace() / "docs");
    // Documents 1 and 2 lie below the removed root, one directly and one in a subfolder. The other
    // three must survive, including the virtual path that lies in no folder.
    install.add_indexed_document("doc_000000000001", root + "/a.md");
    install.add_indexed_document("doc_000000000002", root + "/sub/b.md");
    install.add_indexed_document("doc_000000000003", sibling + "/c.md");                   // other case
    install.add_indexed_document("doc_000000000004", canonical_text(install.workspace() / "Docs2") + "/d.md");
    install.add_indexed_document("doc_000000000005", "virtual://draft");

    ASSERT_TRUE(remove_root_from_config(install.config(), install.database(), &watcher, docs.string()));
    EXPECT_EQ(stored_roots(install), (std::vector<WorkspaceRoot>{{sibling, false}}));
    EXPECT_EQ(watcher.unwatched, (std::vector<std::string>{root}));
    EXPECT_EQ(install.column("SELECT id FROM document_index ORDER BY id"),
              (std::vector<std::string>{"doc_000000000003", "doc_000000000004", "doc_000000000005"}));
    // Three documents survive and three rows remain in each dependent table, so the cleaning
    // reached chunks, embeddings, vectors and queue entries as well as the index rows.
    EXPECT_EQ(install.count("SELECT COUNT(*) FROM chunks"), 3);
    EXPECT_EQ(install.count("SELECT COUNT(*) FROM chunk_embeddings"), 3);
    // The table name is looked up at run time and pasted into the next query, so an empty name has
    // to stop the test first.
    ASSERT_FALSE(install.vec_table().empty());
    EXPECT_EQ(install.count("SELECT COUNT(*) FROM " + install.vec_table()), 3);
    EXPECT_EQ(install.count("SELECT COUNT(*) FROM indexing_queue"), 3);
    EXPECT_TRUE(logs.contains("Removed workspace root " + root + ": cleaned 2 indexed documents"));
}

TEST(RemoveRoot, WithoutDocumentsNothingIsLogged)
{
    Installation install;
    testing::LogCapture logs;
    const fs::path root = install.workspace() / "empty";
    fs::create_directories(root);
    ASSERT_TRUE(add_root_to_config(install.config(), nullptr, root.string()));
    ASSERT_TRUE(remove_root_from_config(install.config(), install.database(), nullptr, root.string()));
    // Searches for the fixed start of the message, so a line with a count of zero would be found
    // too.
    EXPECT_FALSE(logs.contains("Removed workspace root"));
    EXPECT_TRUE(stored_roots(install).empty());
}

TEST(RemoveRoot, NotARootAndFoldersThatAreGone)
{
    Installation install;
    RecordingWatcher watcher;
    const fs::path kept = install.workspace() / "kept";
    const fs::path gone = install.workspace() / "gone";
    fs::create_directories(kept);
    fs::create_directories(gone);
    ASSERT_TRUE(add_root_to_config(install.config(), &watcher, kept.string()));
    ASSERT_TRUE(add_root_to_config(install.config(), &watcher, gone.string()));
    // Has to come before remove_all, because canonical_text needs the folder to exist.
    const std::string gone_text = canonical_text(gone);
    install.add_indexed_document("doc_00000000000a", gone_text + "/x.md");
    fs::remove_all(gone);
    const std::string before = settings_bytes(install);

    const fs::path other = install.workspace() / "other";
    fs::create_directories(other);
    // This folder exists and can be resolved but is not stored as a root, so the refusal is "Root
    // not found" with the path as passed.
    const auto not_root = remove_root_from_config(install.config(), install.database(), &watcher, other.string());
    ASSERT_FALSE(not_root);
    EXPECT_EQ(not_root.error().message(), "Root not found: " + other.string());

    // This path neither exists nor equals a stored root text, so the refusal is about resolving
    // it. Compare the removal of gone_text below, which succeeds although its folder is missing
    // too.
    const auto unresolvable =
        remove_root_from_config(install.config(), install.database(), &watcher, (install.workspace() / "never").string());
    ASSERT_FALSE(unresolvable);
    EXPECT_TRUE(unresolvable.error().message().starts_with("Failed to resolve path '")) << unresolvable.error().message();
    EXPECT_EQ(settings_bytes(install), before);

    // A root whose folder is gone is removed by naming its stored text, with its index data.
    ASSERT_TRUE(remove_root_from_config(install.config(), install.database(), &watcher, gone_text));
    EXPECT_EQ(stored_roots(install), (std::vector<WorkspaceRoot>{{canonical_text(kept), false}}));
    EXPECT_EQ(install.count("SELECT COUNT(*) FROM document_index"), 0);
}

TEST(RemoveRoot, UnwatchFailureIsOnlyLogged)
{
    Installation install;
    testing::LogCapture logs;
    RecordingWatcher watcher;
    watcher.fail_unwatch = true;
    const fs::path root = install.workspace() / "r";
    fs::create_directories(root);
    ASSERT_TRUE(add_root_to_config(install.config(), &watcher, root.string()));
    // The removal succeeds although the watcher refuses to let go of the folder; the failure shows
    // up only in the log.
    ASSERT_TRUE(remove_root_from_config(install.config(), install.database(), &watcher, root.string()));
    EXPECT_TRUE(logs.contains("Failed to unwatch removed root \"" + canonical_text(root) + "\""));
}

// A scanner and indexer for the tests: every .md file below the folder gets an index row whose
// id is taken from its front matter, or minted and written into it when it has none.
RootIntake test_intake(Installation& install, int& minted)
{
    // Both the installation and the counter are captured by reference below, so they must outlive
    // the returned intake.
    RootIntake intake;
    intake.scan_markdown_files = [](const fs::path& folder) -> Result<std::vector<fs::path>> {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".md")
                files.push_back(entry.path());
        // Directory iteration has no fixed order. Sorting makes the minted ids predictable: a.md
        // is handled before sub/b.md.
        std::sort(files.begin(), files.end());
        return files;
    };
    intake.index_document_file = [&install, &minted](const fs::path& file) -> Result<void> {
        std::string text = testing::read_text(file);
        std::string id;
        // The opening "---\nid: " is 8 characters long, so the id starts at offset 8. An id is 16
        // characters: "doc_" and 12 more.
        if (text.starts_with("---\nid: ")) {
            id = text.substr(8, 16);
        } else {
            // Eleven zeros and one digit keep the id at 16 characters while the counter stays
            // below 10. The first one minted is doc_000000000001.
            id = "doc_" + std::string(11, '0') + std::to_string(++minted);
            text = "---\nid: " + id + "\n---\n" + text;
            // The temporary stream is closed at the end of this statement, so the new text is on
            // disk before the row is inserted.
            std::ofstream(file, std::ios::trunc) << text;
        }
        // A second pass over the same file finds the id written earlier, and OR IGNORE then keeps
        // the existing row.
        install.exec("INSERT OR IGNORE INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) "
                     "VALUES ('" + id + "', '" + file.string() + "', 'n', 'h', 't', 'n')");
        return ok();
    };
    return intake;
}

TEST(FlipRootIndexing, OnIndexesFilesAndQueuesOneChunkJobPerDocument)
{
    Installation install;
    testing::LogCapture logs;
    const fs::path root = install.workspace() / "r";
    install.dir().write("workspace/r/a.md", "# A\n");
    install.dir().write("workspace/r/sub/b.md", "---\nid: doc_0000000000bb\n---\n# B\n");
    install.dir().write("workspace/r/notes.txt", "not markdown for this scanner");
    ASSERT_TRUE(add_root_to_config(install.config(), nullptr, root.string()));
    int minted = 0;
    const RootIntake intake = test_intake(install, minted);

    const auto on = flip_root_indexing(install.config(), install.database(), root.string(), intake);
    ASSERT_TRUE(on) << on.error().message();
    // The returned value is the state after the flip, not the one before it.
    EXPECT_TRUE(*on);
    EXPECT_TRUE(stored_roots(install).at(0).indexing);
    EXPECT_TRUE(testing::read_text(root / "a.md").starts_with("---\nid: doc_000000000001\n"));
    EXPECT_EQ(install.column("SELECT document_id || ':' || operation || ':' || priority || ':' || status "
                             "FROM indexing_queue ORDER BY document_id"),
              (std::vector<std::string>{"doc_000000000001:chunk:0:pending", "doc_0000000000bb:chunk:0:pending"}));
    EXPECT_TRUE(logs.contains("Indexing ON for " + canonical_text(root) + ": scheduled 2 documents"));

    // Off: chunks and embeddings go, the rows stay with no embed status.
    install.exec("INSERT INTO chunks (document_id, chunk_index, content, content_hash) VALUES ('doc_0000000000bb', 0, 't', 'h')");
    const auto off = flip_root_indexing(install.config(), install.database(), root.string(), intake);
    ASSERT_TRUE(off);
    EXPECT_FALSE(*off);
    EXPECT_EQ(install.count("SELECT COUNT(*) FROM chunks"), 0);
    EXPECT_EQ(install.count("SELECT COUNT(*) FROM indexing_queue"), 0);
    // COALESCE turns a missing status into the text 'NULL', so it can be compared as a string. Two
    // entries also prove that both rows were kept.
    EXPECT_EQ(install.column("SELECT COALESCE(embed_status, 'NULL') FROM document_index ORDER BY id"),
              (std::vector<std::string>{"NULL", "NULL"}));
    EXPECT_TRUE(logs.contains("Indexing OFF for " + canonical_text(root) + ": cleaned 2 documents"));

    // On again: still exactly one pending job per document, even when asked twice.
    ASSERT_TRUE(flip_root_indexing(install.config(), install.database(), root.string(), intake));
    ASSERT_TRUE(flip_root_indexing(install.config(), install.database(), root.string(), intake));
    ASSERT_TRUE(flip_root_indexing(install.config(), install.database(), root.string(), intake));
    EXPECT_EQ(install.count("SELECT COUNT(*) FROM indexing_queue WHERE status = 'pending'"), 2);
}

TEST(FlipRootIndexing, OffWithoutDocumentsStillLogsAndUnknownRootsAreRefused)
{
    Installation install;
    testing::LogCapture logs;
    const fs::path root = install.workspace() / "r";
    fs::create_directories(root);
    ASSERT_TRUE(add_root_to_config(install.config(), nullptr, root.string()));
    // Called without an intake here, so nothing is scanned. The first flip turns indexing on, the
    // second turns it off with no documents to clean.
    ASSERT_TRUE(flip_root_indexing(install.config(), install.database(), root.string()));
    ASSERT_TRUE(flip_root_indexing(install.config(), install.database(), root.string()));
    EXPECT_TRUE(logs.contains("Indexing OFF for " + canonical_text(root) + ": cleaned 0 documents"));

    // The parent of a root is not itself a root, although it exists and can be resolved.
    const auto unknown = flip_root_indexing(install.config(), install.database(), install.workspace().string());
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(), "Root not found: " + install.workspace().string());
}

TEST(ReorderRoots, MatchesByFolderAndKeepsStoredTexts)
{
    Installation install;
    std::vector<std::string> roots;
    for (const char* name : {"a", "b", "c"}) {
        fs::create_directories(install.workspace() / name);
        ASSERT_TRUE(add_root_to_config(install.config(), nullptr, (install.workspace() / name).string()));
        roots.push_back(canonical_text(install.workspace() / name));
    }
    // Only "b" gets the flag, so the final comparison can tell whether flags travel with their
    // root or stay at their position.
    ASSERT_TRUE(flip_root_indexing(install.config(), install.database(), roots[1]));

    // Asks for c, a, b, with a trailing slash on the first and a dot part on the second. Neither
    // spelling may reach the stored texts.
    const std::vector<std::string> order = {roots[2] + "/", (install.workspace() / "a" / "." ).string(), roots[1]};
    const auto reordered = reorder_roots_in_config(install.config(), order);
    ASSERT_TRUE(reordered) << reordered.error().message();
    EXPECT_EQ(stored_roots(install),
              (std::vector<WorkspaceRoot>{{roots[2], false}, {roots[0], false}, {roots[1], true}}));
}

TEST(ReorderRoots, RefusalsSaveNothing)
{
    Installation install;
    std::vector<std::string> roots;
    for (const char* name : {"a", "b"}) {
        fs::create_directories(install.workspace() / name);
        ASSERT_TRUE(add_root_to_config(install.config(), nullptr, (install.workspace() / name).string()));
        roots.push_back(canonical_text(install.workspace() / name));
    }
    // The folder is created so that its path resolves; the refusal is then about registration and
    // not about a missing folder.
    fs::create_directories(install.workspace() / "stranger");
    const std::string stranger = canonical_text(install.workspace() / "stranger");
    const std::string before = settings_bytes(install);

    struct Case {
        std::vector<std::string> paths;
        std::string error;
    };
    // The length check comes before the others: the last case also holds a stranger, yet is
    // refused for 3 paths against 2 roots. The two middle cases have the right length and so reach
    // the later checks.
    const Case cases[] = {
        {{roots[0]}, "paths length 1 does not match existing roots count 2"},
        {{roots[0], roots[0]}, "Duplicate path in reorder request: " + roots[0]},
        {{roots[0], stranger}, "Path is not a registered workspace root: " + stranger},
        {{roots[0], roots[1], stranger}, "paths length 3 does not match existing roots count 2"},
    };
    for (const Case& c : cases) {
        const auto outcome = reorder_roots_in_config(install.config(), c.paths);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().message(), c.error);
    }
    // Two paths for two roots pass the length check, so the refusal comes from resolving the
    // second one. The rest of the message after the prefix is not compared.
    const auto missing = reorder_roots_in_config(install.config(), std::vector<std::string>{roots[0], "/no/such/folder"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message().rfind("Failed to resolve path '/no/such/folder': ", 0), 0u);
    EXPECT_EQ(settings_bytes(install), before);
}

TEST(ReorderRoots, ARootWhoseFolderIsGoneIsNamedByItsText)
{
    Installation install;
    for (const char* name : {"a", "gone"}) {
        fs::create_directories(install.workspace() / name);
        ASSERT_TRUE(add_root_to_config(install.config(), nullptr, (install.workspace() / name).string()));
    }
    // Both texts are taken while the folders still exist. After the deletion "gone" can no longer
    // be resolved and is matched by this stored text alone.
    const std::string a = canonical_text(install.workspace() / "a");
    const std::string gone = canonical_text(install.workspace() / "gone");
    fs::remove_all(install.workspace() / "gone");
    ASSERT_TRUE(reorder_roots_in_config(install.config(), std::vector<std::string>{gone, a}));
    EXPECT_EQ(stored_roots(install), (std::vector<WorkspaceRoot>{{gone, false}, {a, false}}));
}

TEST(RootRecords, JsonForms)
{
    const std::vector<WorkspaceRoot> roots = {{"/w/a", false}, {"/w/b", true}};
    // Comparing the dumped text also fixes the order of the keys, which a comparison of parsed
    // values would not.
    EXPECT_EQ(workspace_roots_to_json(roots).dump(), R"([{"path":"/w/a","indexing":false},{"path":"/w/b","indexing":true}])");
    EXPECT_EQ(workspace_roots_to_json({}).dump(), "[]");
    // An absent warning is written as an explicit null; the key is not left out.
    EXPECT_EQ(to_json(AddRootResult{}).dump(), R"({"warning":null})");
    EXPECT_EQ(to_json(PickedRootResult{"/w/a", "careful"}).dump(), R"({"path":"/w/a","warning":"careful"})");
    EXPECT_EQ(to_json(RestoreConfigResult{roots, {"editor"}, {"/gone"}, std::nullopt}).dump(),
              R"({"roots":[{"path":"/w/a","indexing":false},{"path":"/w/b","indexing":true}],)"
              R"("dropped_keys":["editor"],"dropped_roots":["/gone"],"warning":null})");
}

TEST(RootRecords, RestoredRootsAreWatchedAndTheWarningWorded)
{
    Installation install;
    fs::create_directories(install.workspace() / "a");
    RestoreOutcome outcome;
    // One folder that exists with indexing on, and one that does not exist with indexing off, so
    // each sentence of the warning has its own cause.
    outcome.settings.workspaces.roots = {{canonical_text(install.workspace() / "a"), true}, {"/no/such/root", false}};
    outcome.dropped_keys = {"x"};
    RecordingWatcher watcher;
    const RestoreConfigResult result = watch_restored_roots(outcome, &watcher);
    EXPECT_EQ(watcher.watched, (std::vector<std::string>{canonical_text(install.workspace() / "a")}));
    // The count of 1 stands for the missing folder, which could not be watched. The second
    // sentence appears because the other root was restored with indexing on.
    EXPECT_EQ(result.warning, "1 restored folder(s) are not watched until you restart the app. "
                              "Restart the app to resume indexing for restored folders.");
    EXPECT_EQ(result.dropped_keys, (std::vector<std::string>{"x"}));

    // With the missing folder gone from the list and indexing off, neither cause remains and there
    // is no warning at all.
    outcome.settings.workspaces.roots = {{canonical_text(install.workspace() / "a"), false}};
    EXPECT_EQ(watch_restored_roots(outcome, &watcher).warning, std::nullopt);
    // Without a watcher even the existing folder counts as not watched. The sentence about
    // indexing stays away, since the flag is off.
    EXPECT_EQ(watch_restored_roots(outcome, nullptr).warning,
              "1 restored folder(s) are not watched until you restart the app.");
}

} // namespace
} // namespace ostrel::documents
