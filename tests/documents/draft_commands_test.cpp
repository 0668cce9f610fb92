// The draft snapshot commands through the dispatcher on a real database file: the rule on virtual
// paths, a snapshot's life (written, listed, closed, reopened, deleted), its survival across a
// restart of the application, and the expiry of closed snapshots by the start-up collector.

#include <gmock/gmock.h>

#include "database/gc/garbage_collector.hpp"
#include "documents/commands_fixture.hpp"

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;

// Adds short forms of the snapshot commands to CommandsFixture. upsert and listed_paths go through
// the commands, while exec, column and count work on the table itself. The tests need the second
// way to see closed rows, which the list leaves out, and to move times into the past.
class DraftCommandsTest : public CommandsFixture {
protected:
    // A complete record under the camelCase keys the command expects. documentId and importId are
    // optional and left out; a test that needs them adds them.
    static nlohmann::json input(const std::string& path, const std::string& content)
    {
        return {{"virtualPath", path}, {"title", "Untitled"}, {"frontmatter", "title: Untitled\n"},
                {"extension", "md"},   {"targetFolder", "/w"},  {"content", content}};
    }

    // Wraps the record as the command's "input" argument. The answer to a successful write is
    // null.
    nlohmann::json upsert(nlohmann::json record) { return answer("draft_snapshot_upsert", {{"input", record}}); }

    // Keeps the order of the command's answer, so a test can check the order as well as the
    // content.
    std::vector<std::string> listed_paths()
    {
        std::vector<std::string> paths;
        for (const auto& snapshot : answer("draft_snapshot_list"))
            paths.push_back(snapshot["virtualPath"]);
        return paths;
    }
};

TEST_F(DraftCommandsTest, OnlyVirtualPathsAreStored)
{
    for (const std::string path : {"/home/u/docs/a.md", "Virtual://1-1", "virtual:/1-1", "", "x\"\n"}) {
        // The message gives the path in quotes and escaped. The last path has three characters, x,
        // a quote and a line feed, and appears as "x\"\n" with its backslashes written out.
        const std::string expected = "draft_snapshot: refusing non-virtual path " +
                                     std::string(path == "x\"\n" ? "\"x\\\"\\n\"" : "\"" + path + "\"");
        EXPECT_EQ(refusal("draft_snapshot_upsert", {{"input", input(path, "text")}}), expected);
        EXPECT_EQ(refusal("draft_snapshot_mark_closed", {{"virtualPath", path}}), expected);
        EXPECT_EQ(refusal("draft_snapshot_delete", {{"virtualPath", path}}), expected);
    }
    // A refused write must leave nothing behind, so the table itself is counted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM draft_snapshots"), 0);

    auto incomplete = input("virtual://1-1", "text");
    incomplete.erase("content");
    EXPECT_EQ(refusal("draft_snapshot_upsert", {{"input", incomplete}}),
              "invalid args `input` for command `draft_snapshot_upsert`: missing field `content`");
    // A missing argument is worded differently from a missing field: here the key of the command
    // itself is absent, above it was a field inside "input".
    EXPECT_EQ(refusal("draft_snapshot_delete"),
              "invalid args `virtualPath` for command `draft_snapshot_delete`: command draft_snapshot_delete missing "
              "required key virtualPath");
}

TEST_F(DraftCommandsTest, ASnapshotLivesUntilItIsDeleted)
{
    EXPECT_EQ(answer("draft_snapshot_list"), nlohmann::json::array());
    auto first = input("virtual://1700000000-1", "first");
    first["documentId"] = "doc_0123456789ab";
    first["importId"] = "2f1d0c4e-8b7a-4c3d-9e2f-1a2b3c4d5e6f";
    EXPECT_TRUE(upsert(first).is_null());
    const auto listed = answer("draft_snapshot_list");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["content"], "first");
    EXPECT_EQ(listed[0]["documentId"], "doc_0123456789ab");
    EXPECT_EQ(listed[0]["importId"], "2f1d0c4e-8b7a-4c3d-9e2f-1a2b3c4d5e6f");
    EXPECT_TRUE(listed[0]["closedAt"].is_null());

    // A later write without the ids clears them.
    EXPECT_TRUE(upsert(input("virtual://1700000000-1", "second")).is_null());
    const auto rewritten = answer("draft_snapshot_list");
    EXPECT_EQ(rewritten[0]["content"], "second");
    EXPECT_TRUE(rewritten[0]["documentId"].is_null());
    EXPECT_TRUE(rewritten[0]["importId"].is_null());

    // Closing hides it and keeps the first closing time; writing again reopens it.
    EXPECT_TRUE(answer("draft_snapshot_mark_closed", {{"virtualPath", "virtual://1700000000-1"}}).is_null());
    EXPECT_EQ(answer("draft_snapshot_list"), nlohmann::json::array());
    // Set to a fixed time long past, so that a second closing which stamped the current time would
    // show up in the check below.
    exec("UPDATE draft_snapshots SET closed_at = '2020-01-01 00:00:00'");
    EXPECT_TRUE(answer("draft_snapshot_mark_closed", {{"virtualPath", "virtual://1700000000-1"}}).is_null());
    EXPECT_THAT(column("SELECT closed_at FROM draft_snapshots"), ElementsAre("2020-01-01 00:00:00"));
    // The row is still closed at this point, so its return to the list comes from this write
    // alone.
    EXPECT_TRUE(upsert(input("virtual://1700000000-1", "third")).is_null());
    EXPECT_THAT(listed_paths(), ElementsAre("virtual://1700000000-1"));

    EXPECT_TRUE(answer("draft_snapshot_delete", {{"virtualPath", "virtual://1700000000-1"}}).is_null());
    // Counted in the table and not through the list, which would also be empty if the row were
    // merely closed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM draft_snapshots"), 0);
    // Paths without a row are no error.
    EXPECT_TRUE(answer("draft_snapshot_mark_closed", {{"virtualPath", "virtual://none"}}).is_null());
    EXPECT_TRUE(answer("draft_snapshot_delete", {{"virtualPath", "virtual://none"}}).is_null());
}

TEST_F(DraftCommandsTest, TheListRunsFromTheOldestWrite)
{
    for (const std::string path : {"virtual://c", "virtual://a", "virtual://b"})
        upsert(input(path, path));
    // The three writes follow one another so quickly that their times may be equal, so the times
    // are set by hand: a on the 1st, b on the 2nd, c on the 3rd. The expected order thus differs
    // from the order of writing, which was c, a, b.
    exec("UPDATE draft_snapshots SET updated_at = CASE virtual_path WHEN 'virtual://c' THEN '2024-01-03 00:00:00' "
         "WHEN 'virtual://a' THEN '2024-01-01 00:00:00' ELSE '2024-01-02 00:00:00' END");
    EXPECT_THAT(listed_paths(), ElementsAre("virtual://a", "virtual://b", "virtual://c"));
}

TEST_F(DraftCommandsTest, SnapshotsSurviveARestartAndClosedOnesExpire)
{
    upsert(input("virtual://open", "still editing"));
    upsert(input("virtual://closed-recently", "recent"));
    upsert(input("virtual://closed-long-ago", "old"));
    answer("draft_snapshot_mark_closed", {{"virtualPath", "virtual://closed-recently"}});
    answer("draft_snapshot_mark_closed", {{"virtualPath", "virtual://closed-long-ago"}});
    // The two closing times lie on either side of the expiry limit, each far enough from now that
    // the time the test itself takes does not matter.
    exec("UPDATE draft_snapshots SET closed_at = datetime('now', '-29 days') WHERE virtual_path = 'virtual://closed-recently'");
    exec("UPDATE draft_snapshots SET closed_at = datetime('now', '-31 days') WHERE virtual_path = 'virtual://closed-long-ago'");

    // The restart comes before the clean-up, so what is listed afterwards must have been read back
    // from the database file.
    restart();
    // What start-up's clean-up does to drafts.
    ASSERT_TRUE(prune_virtual_documents(*database, data_dir()));
    const auto listed = answer("draft_snapshot_list");
    // Only the open draft is listed, but that alone does not tell an expired snapshot from a
    // hidden one. The query on the table below does: the one closed 29 days ago is still stored,
    // the one closed 31 days ago is gone.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["virtualPath"], "virtual://open");
    EXPECT_EQ(listed[0]["content"], "still editing");
    EXPECT_THAT(column("SELECT virtual_path FROM draft_snapshots ORDER BY virtual_path"),
                ElementsAre("virtual://closed-recently", "virtual://open"));
    // A tab reopened from the kept closed snapshot is live again.
    upsert(input("virtual://closed-recently", "recent"));
    // The two drafts were last written moments apart and may share the same time, so their order
    // is left open.
    EXPECT_THAT(listed_paths(), ::testing::UnorderedElementsAre("virtual://open", "virtual://closed-recently"));
}

} // namespace
} // namespace ostrel::testing
