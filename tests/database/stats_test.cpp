/*
 * Checks the figures reported about a database: its overall statistics, the count of index
 * problems and the stored indexing counters. Each test starts from a new database at the current
 * version, adds rows by SQL, calls one of the collecting functions and compares the result with
 * counts worked out by hand. Two tests drop a table to make a query fail, which has to surface as
 * an error and must not leave counters half updated.
 */
#include <gtest/gtest.h>

#include "database/database_stats.hpp"
#include "database/database_test_support.hpp"
#include "database/index_problems.hpp"
#include "database/indexing_stats_refresh.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

class StatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = open_or_die(dir / "ostrel.db");
        ASSERT_TRUE(db);
    }

    // Rows that break the foreign keys, as an older build or a crash could leave them.
    void insert_without_foreign_keys(const std::string& sql)
    {
        // The setting is put back so that the code under test runs with foreign keys enforced. The
        // pieces are joined as they are, so sql has to end with a semicolon.
        exec(*db, "PRAGMA foreign_keys = OFF;" + sql + "PRAGMA foreign_keys = ON;");
    }

    std::int64_t counter(const std::string& key)
    {
        return scalar(*db, "SELECT value FROM indexing_stats WHERE key = '" + key + "'");
    }

    TempDir dir;
    std::shared_ptr<Database> db;
};

// One document is pending and one has an error, so each of those two counts in the report comes to
// 1. The path /w/b.md is also used to match a chunk whose document id is gone.
constexpr const char* k_two_documents = R"sql(
INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title, index_status) VALUES
    ('doc_a', '/w/a.md', 'a.md', 'h', 't', 'A', 'pending'),
    ('doc_b', '/w/b.md', 'b.md', 'h', 't', 'B', 'error');
)sql";

TEST_F(StatsTest, AnEmptyDatabaseCountsZeroButHasASize)
{
    auto stats = collect_database_stats(*db);
    ASSERT_TRUE(stats) << stats.error().message();
    EXPECT_EQ(stats->document_count, 0);
    EXPECT_EQ(stats->message_count, 0);
    auto connection = db->lock();
    // The expected size is computed from SQLite's own figures, since the number of pages depends
    // on the schema. A database without user rows still has pages for its tables.
    EXPECT_EQ(stats->db_size_bytes, scalar(*connection, "PRAGMA page_count") * scalar(*connection, "PRAGMA page_size"));
    EXPECT_GT(stats->db_size_bytes, 0);
}

TEST_F(StatsTest, TheReportCountsOrphansAsTheCollectorSeesThem)
{
    exec(*db, k_two_documents);
    // Chunk 1 has its document. Chunk 2 has lost its own but its path matches doc_b, so it is not
    // an orphan. Chunk 3 has no path and chunk 4 a path that no document has, which makes 2
    // orphans. The embedding for chunk 99 has no chunk, which makes 1.
    insert_without_foreign_keys(R"sql(
INSERT INTO chunks (id, document_id, chunk_index, content, content_hash, file_path) VALUES
    (1, 'doc_a', 0, 'kept', 'h', NULL),
    (2, 'doc_gone', 0, 'still indexed by path', 'h', '/w/b.md'),
    (3, 'doc_gone', 1, 'orphan', 'h', NULL),
    (4, 'doc_gone', 2, 'orphan with unknown path', 'h', '/w/elsewhere.md');
INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES (1, 1, 'vec_chunks_1024'), (99, 1, 'vec_chunks_1024');
)sql");
    auto report = count_index_problems(*db);
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(*report, (IntegrityReport{.orphaned_chunks = 2, .orphaned_embeddings = 1, .pending_indexing = 1,
                                        .indexing_errors = 1, .has_issues = true}));
    EXPECT_EQ(to_json(*report).dump(),
              R"({"orphanedChunks":2,"orphanedEmbeddings":1,"pendingIndexing":1,"indexingErrors":1,"hasIssues":true})");
}

TEST_F(StatsTest, PendingDocumentsAloneAreNoIssue)
{
    // index_status is left out, so the three rows take the column's default and are counted as
    // pending.
    exec(*db, R"sql(
INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES
    ('d1', '/w/1.md', '1.md', 'h', 't', 'T'), ('d2', '/w/2.md', '2.md', 'h', 't', 'T'), ('d3', '/w/3.md', '3.md', 'h', 't', 'T');
)sql");
    auto report = count_index_problems(*db);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->pending_indexing, 3);
    EXPECT_FALSE(report->has_issues);
}

TEST_F(StatsTest, AFailedQueryIsReportedAsAFailureNotAsZero)
{
    exec(*db, "PRAGMA foreign_keys = OFF; DROP TABLE chunk_embeddings; PRAGMA foreign_keys = ON;");
    auto report = count_index_problems(*db);
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().message(), "no such table: chunk_embeddings");
    auto stats = collect_database_stats(*db);
    ASSERT_FALSE(stats);
    EXPECT_EQ(stats.error().message(), "no such table: chunk_embeddings");
}

TEST_F(StatsTest, TheRefreshCountsEachDocumentOnce)
{
    exec(*db, k_two_documents);
    // Chunk 2 has embeddings from two models, so embedded_chunks comes to 3 by counting embedding
    // rows, while doc_a counts as one embedded document. Setting the counters to 777 first makes
    // one that the refresh skips stand out.
    exec(*db, R"sql(
INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) VALUES
    (1, 'doc_a', 0, 'x', 'h'), (2, 'doc_a', 1, 'y', 'h'), (3, 'doc_b', 0, 'z', 'h');
INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES
    (1, 1, 'vec_chunks_1024'), (2, 1, 'vec_chunks_1024'), (2, 2, 'vec_chunks_768');
UPDATE indexing_stats SET value = 777;
)sql");
    auto refreshed = recalculate_indexing_stats(*db);
    ASSERT_TRUE(refreshed) << refreshed.error().message();
    EXPECT_EQ(counter("total_documents"), 2);
    EXPECT_EQ(counter("chunked_documents"), 2);
    EXPECT_EQ(counter("embedded_documents"), 1) << "doc_b has chunks but no embeddings";
    EXPECT_EQ(counter("total_chunks"), 3);
    EXPECT_EQ(counter("embedded_chunks"), 3);
}

TEST_F(StatsTest, AFailedRefreshLeavesEveryCounterAsItWas)
{
    // The tables are empty, so a recount would give 0; finding 5 afterwards means the earlier
    // updates did not stay.
    exec(*db, "UPDATE indexing_stats SET value = 5;"
              "PRAGMA foreign_keys = OFF; DROP TABLE chunk_embeddings; PRAGMA foreign_keys = ON;");
    auto refreshed = recalculate_indexing_stats(*db);
    ASSERT_FALSE(refreshed);
    EXPECT_EQ(counter("total_documents"), 5) << "updated before the failing statement, then rolled back";
    EXPECT_EQ(counter("total_chunks"), 5);
}

} // namespace
} // namespace ostrel::testing
