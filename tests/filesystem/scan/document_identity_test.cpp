/*
 * Checks that a document's id stays the same in its two homes, the front matter of the file and
 * the row in document_index, using real files and a real database. The tests mostly index a file,
 * change the disk or the tables behind the index's back, then index again or call the heal,
 * reconcile, remint or stamp operation directly. The outcome is read back from both sides, and
 * captured log lines show which branch was taken.
 */
#include <chrono>
#include <fstream>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "filesystem/document_id.hpp"
#include "filesystem/scan/duplicate_id_remint.hpp"
#include "filesystem/scan/frontmatter_heal.hpp"
#include "filesystem/scan/identity_reconcile.hpp"
#include "filesystem/scan/index_document_file.hpp"
#include "filesystem/scan/index_fixture.hpp"
#include "filesystem/scan/scan_log.hpp"
#include "support/log_capture.hpp"
#include "util/text.hpp"

namespace ostrel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::IndexFixture;
using testing::document_with_id;
using testing::read_text;

// Both ids have the system's own form, which matters here: a duplicate of such an id is re-minted,
// while a duplicate in any other form is skipped.
constexpr const char* kIdA = "doc_aaaaaaaaaaaa";
constexpr const char* kIdB = "doc_bbbbbbbbbbbb";

// Nothing is escaped, so the text must not hold a single quote.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

class DocumentIdentityTest : public ::testing::Test {
protected:
    // Indexes `path`, failing the test on an error.
    std::optional<std::string> index(const std::filesystem::path& path)
    {
        // An error and a file left without an id both come back as nullopt, but only the error
        // records a test failure. The check is not fatal, so the calling test runs on.
        auto indexed = index_document_file(fixture.database(), path);
        EXPECT_TRUE(indexed) << indexed.error().message();
        return indexed ? *indexed : std::nullopt;
    }
    std::string row_value(const std::string& column, const std::string& id)
    {
        // The column text enters the query as it is, so a caller can pass an expression such as
        // length(file_hash) as well as a plain name. The marker for a missing row differs from the
        // "NULL" text that a null column gives.
        auto values = fixture.column("SELECT " + column + " FROM document_index WHERE id = " + quoted(id));
        return values.empty() ? "<no row>" : values.front();
    }
    std::int64_t index_rows() { return fixture.count("SELECT COUNT(*) FROM document_index"); }

    IndexFixture fixture;
};

TEST_F(DocumentIdentityTest, NewFileGetsAnIdWrittenAndARow)
{
    const auto path = fixture.write("notes/plan.md", "---\ntitle: Plan\ntags: [a, b]\ncategory: work\nsummary: S\n---\n\nOne two three\n");
    const auto id = index(path);
    ASSERT_TRUE(id);
    EXPECT_TRUE(is_valid_document_id(*id));
    EXPECT_EQ(read_document_id_from_file(path), *id);
    // The new id joins the front matter that was already there and does not replace it.
    EXPECT_THAT(read_text(path), HasSubstr("title: Plan"));

    EXPECT_EQ(row_value("file_path", *id), display_path(path));
    EXPECT_EQ(row_value("file_name", *id), "plan.md");
    // The row takes the file name as its title even though the front matter says Plan.
    EXPECT_EQ(row_value("title", *id), "plan.md");
    EXPECT_EQ(row_value("index_status", *id), "indexed");
    EXPECT_EQ(row_value("tags", *id), R"(["a","b"])");
    EXPECT_EQ(row_value("category", *id), "work");
    EXPECT_EQ(row_value("summary", *id), "S");
    // Only the body is counted: One, two and three give 3, and the words in the front matter add
    // nothing.
    EXPECT_EQ(row_value("word_count", *id), "3");
    EXPECT_EQ(row_value("length(file_hash)", *id), "64");
    EXPECT_THAT(row_value("created_at", *id), ::testing::EndsWith("+00:00"));
}

TEST_F(DocumentIdentityTest, IndexingAgainChangesNothing)
{
    const auto path = fixture.write("a.md", document_with_id(kIdA));
    EXPECT_EQ(index(path), kIdA);
    // Read after the first run, so the second run is compared with whatever the first one left in
    // the file.
    const std::string before = read_text(path);
    EXPECT_EQ(index(path), kIdA);
    EXPECT_EQ(read_text(path), before);
    EXPECT_EQ(index_rows(), 1);
}

TEST_F(DocumentIdentityTest, FileMovedOutsideTheSystemKeepsItsRowAndChunks)
{
    const auto old_path = fixture.write("a.md", document_with_id(kIdA, "Body\n", "tags: [x]\ncategory: legal\n"));
    ASSERT_EQ(index(old_path), kIdA);
    // Plants a summary and a creation time that the file does not hold. If they survive the move,
    // the existing row was updated in place and not rebuilt from the file.
    fixture.exec("UPDATE document_index SET summary = 'kept', created_at = '2020-01-01T00:00:00+00:00' WHERE id = 'doc_aaaaaaaaaaaa';"
                 "INSERT INTO chunks (document_id, chunk_index, content, content_hash) VALUES ('doc_aaaaaaaaaaaa', 0, 'c', 'h');");
    const auto new_path = fixture.root() / "archive" / "renamed.md";
    std::filesystem::create_directories(new_path.parent_path());
    // The rename bypasses the program, so the row still points at the old path, where no file
    // exists any more. That absence is what tells a move from a copy when a known id turns up at
    // another path.
    std::filesystem::rename(old_path, new_path);
    testing::LogCapture log;

    EXPECT_EQ(index(new_path), kIdA);
    EXPECT_EQ(index_rows(), 1);
    EXPECT_EQ(row_value("file_path", kIdA), display_path(new_path));
    EXPECT_EQ(row_value("file_name", kIdA), "renamed.md");
    EXPECT_EQ(row_value("created_at", kIdA), "2020-01-01T00:00:00+00:00");
    EXPECT_EQ(row_value("summary", kIdA), "kept");
    EXPECT_EQ(row_value("tags", kIdA), R"(["x"])");
    // The chunk refers to the document by id, so it stays attached as long as the id does not
    // change.
    EXPECT_EQ(fixture.rows_of("chunks", kIdA), 1);
    EXPECT_TRUE(log.contains("Rebound moved document doc_aaaaaaaaaaaa → " + display_path(new_path)));
}

TEST_F(DocumentIdentityTest, CopyGetsANewIdAndTheOriginalStays)
{
    const auto original = fixture.write("a.md", document_with_id(kIdA));
    ASSERT_EQ(index(original), kIdA);
    const auto copy = fixture.root() / "a copy.md";
    // The copy carries the same id as a file that is still at its recorded path, so the row cannot
    // simply be rebound as it is after a move.
    std::filesystem::copy_file(original, copy);
    const std::string original_text = read_text(original);
    testing::LogCapture log;

    const auto copy_id = index(copy);
    ASSERT_TRUE(copy_id);
    EXPECT_NE(*copy_id, kIdA);
    EXPECT_EQ(read_document_id_from_file(copy), *copy_id);
    // The file that already owns the row is not rewritten; only the newcomer changes its id.
    EXPECT_EQ(read_text(original), original_text);
    EXPECT_EQ(row_value("file_path", kIdA), display_path(original));
    EXPECT_EQ(row_value("file_path", *copy_id), display_path(copy));
    EXPECT_EQ(row_value("file_hash IS NOT ''", *copy_id), "1");
    EXPECT_TRUE(log.contains("re-minted duplicate id Some(\"doc_aaaaaaaaaaaa\") → " + *copy_id + " for "));
}

TEST_F(DocumentIdentityTest, CopyOfAnIdNotOfTheSystemsFormIsSkipped)
{
    // An id of another form is accepted for the first file and returned unchanged. It is the clash
    // that is handled differently: the second file is not rewritten, gets no row and yields no id.
    const auto original = fixture.write("a.md", document_with_id("my-own-id"));
    ASSERT_EQ(index(original), "my-own-id");
    const auto copy = fixture.write("b.md", document_with_id("my-own-id"));
    testing::LogCapture log;

    EXPECT_EQ(index(copy), std::nullopt);
    EXPECT_EQ(read_document_id_from_file(copy), "my-own-id");
    EXPECT_EQ(index_rows(), 1);
    EXPECT_TRUE(log.contains("duplicate frontmatter id 'my-own-id' shared by " + display_path(original) + " and " +
                             display_path(copy) + "; skipping " + display_path(copy)));
}

TEST_F(DocumentIdentityTest, LostIdIsHealedOnceWithin30Seconds)
{
    const auto path = fixture.write("a.md", document_with_id(kIdA));
    ASSERT_EQ(index(path), kIdA);
    auto now = std::chrono::steady_clock::now();
    // The lambda reads `now` by reference, so the test moves time forward by changing the variable
    // and never has to wait.
    HealCooldown cooldown([&] { return now; });
    testing::LogCapture log;
    // Lets debug messages through, so the log checks below do not depend on the logger's usual
    // level.
    log::get(k_file_scanner_log_target)->set_level(spdlog::level::debug);

    // The temporary stream is destroyed at the end of the statement, so the new text is on disk
    // before the heal reads the file.
    std::ofstream(path, std::ios::trunc) << "Body without front matter\n";
    heal_frontmatter_id(path, kIdA, cooldown);
    EXPECT_EQ(read_document_id_from_file(path), kIdA);
    EXPECT_TRUE(log.contains("Healed missing frontmatter id for " + display_path(path) + " (restored doc_aaaaaaaaaaaa)"));

    std::ofstream(path, std::ios::trunc) << "Lost again\n";
    // 29 seconds after the first heal is still inside the window, so the file stays without an id.
    now += std::chrono::seconds(29);
    heal_frontmatter_id(path, kIdA, cooldown);
    EXPECT_EQ(read_document_id_from_file(path), std::nullopt);
    EXPECT_TRUE(log.contains("Skipping frontmatter heal for " + display_path(path) +
                             " — healed <30s ago (write ping-pong back-off)"));

    // 29 + 1 = 30 seconds since the first heal, and the window is over at exactly 30. It also
    // shows that the skipped attempt did not restart the window, or only one second would have
    // passed.
    now += std::chrono::seconds(1);
    heal_frontmatter_id(path, kIdA, cooldown);
    EXPECT_EQ(read_document_id_from_file(path), kIdA);
}

TEST_F(DocumentIdentityTest, IndexingAFileThatLostItsIdWritesTheIndexIdBack)
{
    const auto path = fixture.write("lost.md", document_with_id(kIdB));
    ASSERT_EQ(index(path), kIdB);
    std::ofstream(path, std::ios::trunc) << "No id here\n";
    // With no id in the file, the row is found by its path and its id goes back into the front
    // matter. Minting a fresh id here would cut the document off from everything stored under the
    // old one.
    EXPECT_EQ(index(path), kIdB);
    EXPECT_EQ(read_document_id_from_file(path), kIdB);
    EXPECT_THAT(read_text(path), HasSubstr("No id here"));
}

TEST_F(DocumentIdentityTest, IdEditedToAFreeIdRekeysEveryTable)
{
    const auto path = fixture.write("a.md", document_with_id(kIdA));
    ASSERT_EQ(index(path), kIdA);
    // Puts one row for the document into each of five tables, so the loop at the end can see every
    // one of them follow the id.
    fixture.exec(
        "INSERT INTO chunks (document_id, chunk_index, content, content_hash) VALUES ('doc_aaaaaaaaaaaa', 0, 'c', 'h');"
        "INSERT INTO indexing_queue (document_id, operation, status) VALUES ('doc_aaaaaaaaaaaa', 'chunk', 'pending');"
        "INSERT INTO chat_messages (id, document_id, content) VALUES ('m1', 'doc_aaaaaaaaaaaa', 'hi');"
        "INSERT INTO draft_snapshots (virtual_path, title, frontmatter, extension, target_folder, document_id, content) "
        "VALUES ('virtual://d', 't', '', 'md', '/w', 'doc_aaaaaaaaaaaa', 'c');"
        "INSERT INTO request_cost_log (document_id, provider, model) VALUES ('doc_aaaaaaaaaaaa', 'p', 'm');");
    // Same path, different id: the path leads to the row of A while the file now claims B, which
    // no row holds. The file wins in that case.
    std::ofstream(path, std::ios::trunc) << document_with_id(kIdB);

    EXPECT_EQ(index(path), kIdB);
    EXPECT_EQ(row_value("file_path", kIdB), display_path(path));
    EXPECT_EQ(row_value("file_path", kIdA), "<no row>");
    // Both ids are counted, because a row that was copied to the new id and not moved would pass
    // the first check alone.
    for (const char* table : {"chunks", "indexing_queue", "chat_messages", "draft_snapshots", "request_cost_log"}) {
        EXPECT_EQ(fixture.rows_of(table, kIdB), 1) << table;
        EXPECT_EQ(fixture.rows_of(table, kIdA), 0) << table;
    }
}

TEST_F(DocumentIdentityTest, IdEditedToAnotherLiveFilesIdChangesNothing)
{
    const auto a = fixture.write("a.md", document_with_id(kIdA));
    const auto b = fixture.write("b.md", document_with_id(kIdB));
    ASSERT_EQ(index(a), kIdA);
    ASSERT_EQ(index(b), kIdB);
    // From here both files claim B, but only b.md has the row for it.
    std::ofstream(a, std::ios::trunc) << document_with_id(kIdB);
    testing::LogCapture log;

    // The row keeps A because B belongs to another file that still exists. Rekeying would either
    // collide with that row or take it away from b.md.
    EXPECT_EQ(index(a), kIdA);
    EXPECT_EQ(row_value("file_path", kIdA), display_path(a));
    EXPECT_EQ(row_value("file_path", kIdB), display_path(b));
    EXPECT_TRUE(log.contains("id is held by live file " + display_path(b) + " (genuine duplicate); keeping DB id doc_aaaaaaaaaaaa"));
}

TEST_F(DocumentIdentityTest, ReconcileDeclinesAnIdOfAStaleRowAndRollsBack)
{
    const auto path = fixture.write("a.md", document_with_id(kIdA));
    ASSERT_EQ(index(path), kIdA);
    // Row B points at a path that does not exist, so no live file holds the id, yet the row still
    // occupies it.
    fixture.exec("INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) "
                 "VALUES ('doc_bbbbbbbbbbbb', '/gone/b.md', 'b.md', '', 'x', 'b.md')");
    auto outcome = reconcile_document_identity(fixture.database(), display_path(path), kIdA, kIdB);
    // Declining is a successful call with its own outcome; an error is kept for a reconcile that
    // could not be carried out.
    ASSERT_TRUE(outcome) << outcome.error().message();
    EXPECT_EQ(*outcome, ReconcileOutcome::Declined);
    EXPECT_EQ(row_value("file_path", kIdA), display_path(path));
    // Nothing is left open: a statement after it runs in autocommit.
    EXPECT_FALSE(fixture.database().lock()->in_transaction());
}

TEST_F(DocumentIdentityTest, ReconcileOfAMissingRowFailsWithoutChanges)
{
    // The tables are empty, so the rekeying update touches 0 rows where exactly 1 is required, and
    // the call ends in an error.
    auto outcome = reconcile_document_identity(fixture.database(), "/w/a.md", kIdA, kIdB);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message(),
              "reconcile aborted: expected exactly 1 document_index row for id doc_aaaaaaaaaaaa (/w/a.md), updated 0");
    // The error path has to close its transaction too, or later statements on this connection
    // would run inside it.
    EXPECT_FALSE(fixture.database().lock()->in_transaction());
}

// Replaces the random id source with a numbered one, so the number of collisions is exact. The
// index is filled with the first few numbered ids, the generator then hands out the same sequence
// from the start, and m_next tells afterwards how many ids were drawn.
class RemintTest : public DocumentIdentityTest {
protected:
    // Ids handed out in order; the first `taken` of them already belong to index rows.
    std::function<std::string()> ids_with_taken(int taken)
    {
        // Reserves candidate(0) to candidate(taken - 1), so exactly the first `taken` draws
        // collide. The made-up paths differ from row to row.
        for (int index = 0; index < taken; ++index)
            fixture.exec("INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) "
                         "VALUES ('" + candidate(index) + "', '/taken/" + std::to_string(index) + "', 'n', '', 'x', 'n')");
        // The generator captures the fixture and advances its counter, so it must not outlive the
        // test.
        return [this]() mutable { return candidate(m_next++); };
    }
    static std::string candidate(int index)
    {
        // Pads the number to twelve digits: 7 is one digit, so eleven zeros come before it and the
        // id is doc_000000000007.
        std::string digits = std::to_string(index);
        return "doc_" + std::string(12 - digits.size(), '0') + digits;
    }
    int m_next = 0;
};

TEST_F(RemintTest, EightCollisionsEndTheRemint)
{
    const auto path = fixture.write("copy.md", document_with_id(kIdA));
    // Ids 0 to 7 are taken, so all eight attempts collide.
    auto reminted = remint_duplicate_id(fixture.database(), path, ids_with_taken(8));
    ASSERT_FALSE(reminted);
    EXPECT_EQ(reminted.error().message(), "could not generate a unique document id after 8 attempts");
    // Eight draws and no ninth: the limit counts attempts, including the first.
    EXPECT_EQ(m_next, 8);
    // The file is left as it was when no free id is found.
    EXPECT_EQ(read_document_id_from_file(path), kIdA);
}

TEST_F(RemintTest, SevenCollisionsThenAFreeId)
{
    const auto path = fixture.write("copy.md", document_with_id(kIdA));
    // Ids 0 to 6 are taken, so the eighth and last permitted attempt draws candidate(7), which is
    // free. Together with the test above this fixes the limit from both sides.
    auto reminted = remint_duplicate_id(fixture.database(), path, ids_with_taken(7));
    ASSERT_TRUE(reminted) << reminted.error().message();
    EXPECT_EQ(*reminted, candidate(7));
    EXPECT_EQ(read_document_id_from_file(path), candidate(7));
}

// Files the scanner lists but must not write into: plain text, and files reached through a link.
TEST_F(DocumentIdentityTest, PlainTextFilesAreIndexedWithoutWritingIntoThem)
{
    const auto path = fixture.write("requirements.txt", "numpy==1.0\n");
    // The id is minted as for any document, but it lives in the index only, since plain text has
    // no front matter to hold it.
    const auto id = index(path);
    ASSERT_TRUE(id);
    EXPECT_EQ(read_text(path), "numpy==1.0\n");
    EXPECT_EQ(row_value("file_path", *id), display_path(path));
    // Indexing it again finds the row by its path and still leaves the file alone.
    EXPECT_EQ(index(path), id);
    EXPECT_EQ(read_text(path), "numpy==1.0\n");
}

TEST_F(DocumentIdentityTest, NamedPipesAreRefusedWithoutBeingOpened)
{
    const auto pipe = fixture.root() / "pipe.md";
    // A plain open of a pipe for reading blocks until a writer appears, and none ever does here.
    // Code that opened the path first and checked its type later would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto indexed = index_document_file(fixture.database(), pipe);
    ASSERT_FALSE(indexed);
    EXPECT_EQ(indexed.error().message(), "Not a regular file: " + display_path(pipe));
}

TEST_F(DocumentIdentityTest, LinkedFilesOutsideTheWorkspaceAreNeverWritten)
{
    // The target lies beside the workspace folder, so the link is the only way to it from inside.
    const auto outside = fixture.dir().write("outside/notes.md", "# Private\n");
    const auto link = fixture.root() / "linked.md";
    std::filesystem::create_symlink(outside, link);

    // Indexing through the link still succeeds and yields an id; it just does not store that id in
    // the target.
    const auto id = index(link);
    ASSERT_TRUE(id);
    EXPECT_EQ(read_text(outside), "# Private\n");
    // Saving by renaming a temporary file over the path would leave the target alone but turn the
    // link into a regular file, so the link itself is checked as well.
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    // Stamping refuses on its own account, so the rule also holds for callers that do not go
    // through indexing.
    auto stamped = stamp_document_id(link, kIdA);
    ASSERT_FALSE(stamped);
    EXPECT_THAT(stamped.error().message(), StartsWith("Refusing to write a document id into "));
    EXPECT_EQ(read_text(outside), "# Private\n");
}

} // namespace
} // namespace ostrel
