/*
 * Checks the database layer on real SQLite files in temporary folders, from opening or refusing a
 * file, through setting lookups and transactions, down to how prepared statements hand out
 * columns. Most tests reach SQLite through Database::lock(), and a second lock() on the same
 * thread ends the process, so handles sit in inner blocks wherever a later call takes the lock
 * again. The column tests use open_raw() instead, which gives a bare connection without migrations
 * or a lock.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "database/database_test_support.hpp"
#include "database/setting_value.hpp"
#include "sqlite3.h"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(OpenDatabase, AppliesTheConnectionSettings)
{
    TempDir dir;
    auto db = open_or_die(dir / "ostrel.db");
    ASSERT_TRUE(db);
    auto connection = db->lock();
    EXPECT_EQ(connection->query_text("PRAGMA journal_mode").value(), "wal");
    EXPECT_EQ(scalar(*connection, "PRAGMA synchronous"), 1); // NORMAL
    EXPECT_EQ(scalar(*connection, "PRAGMA foreign_keys"), 1);
    // A negative cache_size counts KiB instead of pages, so this is 64,000 KiB whatever the page
    // size.
    EXPECT_EQ(scalar(*connection, "PRAGMA cache_size"), -64000);
    EXPECT_EQ(scalar(*connection, "PRAGMA temp_store"), 2); // MEMORY
    EXPECT_EQ(scalar(*connection, "PRAGMA mmap_size"), 268435456);
    EXPECT_EQ(scalar(*connection, "PRAGMA busy_timeout"), 5000);
    EXPECT_EQ(scalar(*connection, "PRAGMA user_version"), 27);
    EXPECT_EQ(connection->query_text("SELECT vec_version()").value(), "v0.1.6");
}

// A scan of every vector widens the map to the whole file (SQLite is built to map up to 1 TiB);
// the rest brings it back to the size it was opened with.
TEST(OpenDatabase, MapsTheWholeFileUntilTheRestAndThenItsFirst256MiBAgain)
{
    TempDir dir;
    auto db = open_or_die(dir / "ostrel.db");
    ASSERT_TRUE(db);
    {
        auto connection = db->lock();
        ASSERT_TRUE(map_whole_file(*connection));
        EXPECT_EQ(scalar(*connection, "PRAGMA mmap_size"), 1099511627776);
        ASSERT_TRUE(map_whole_file(*connection));
        EXPECT_EQ(scalar(*connection, "PRAGMA mmap_size"), 1099511627776);
    }
    db->release_memory();
    auto connection = db->lock();
    EXPECT_EQ(scalar(*connection, "PRAGMA mmap_size"), 268435456);
}

TEST(OpenDatabase, FailsOnAFileThatIsNotADatabase)
{
    TempDir dir;
    // The file needs wrong content, not none: SQLite takes an empty file as a new database, while
    // these 8192 bytes lack the header it looks for.
    auto file = dir.write("ostrel.db", std::string(8192, 'x'));
    require_vector_extension();
    auto db = open_database(file);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().message(), "file is not a database");
}

TEST(OpenDatabase, FailsWhenTheFolderDoesNotExist)
{
    TempDir dir;
    require_vector_extension();
    auto db = open_database(dir / "missing" / "ostrel.db");
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().message(), "unable to open database file");
}

TEST(OpenDatabase, ReportsTheFirstLineOfAFailedIntegrityCheck)
{
    TempDir dir;
    auto file = dir / "ostrel.db";
    {
        auto db = open_or_die(file);
        ASSERT_TRUE(db);
        exec(*db, "CREATE TABLE probe (a TEXT, b TEXT); CREATE INDEX probe_a ON probe(a);"
                  "INSERT INTO probe VALUES ('1', 'x'), ('2', 'y');");
    }
    {
        // Point the index at another column than the one its entries were built from.
        auto raw = open_raw(file);
        // The index entries still hold '1' and '2' from column a, but the schema now says they
        // come from b, which holds 'x' and 'y', so neither row is found in the index.
        exec(*raw, "PRAGMA writable_schema = ON;"
                   "UPDATE sqlite_master SET sql = 'CREATE INDEX probe_a ON probe(b)' WHERE name = 'probe_a';");
    }
    auto db = open_database(file);
    ASSERT_FALSE(db);
    EXPECT_THAT(db.error().message(), StartsWith("Database corrupted: "));
    EXPECT_THAT(db.error().message(), HasSubstr("probe_a"));
    EXPECT_EQ(db.error().message().find('\n'), std::string::npos) << "only the first line is reported";
}

TEST(OpenDatabase, OpensWithoutTheVectorExtension)
{
    TempDir dir;
    auto file = dir / "ostrel.db";
    require_vector_extension();
    // The automatic extension is process-wide: take it away in a child only.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code, a different one per check, because a failed
    // expectation here would be recorded only in its own copy of the test state. _exit also keeps
    // it from returning into the test runner and running the remaining tests again.
    if (child == 0) {
        sqlite3_reset_auto_extension();
        auto db = open_database(file);
        if (!db)
            _exit(10);
        auto connection = (*db)->lock();
        if (scalar(*connection, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'vec_chunks_%'") != 0)
            _exit(11);
        // With the extension, a new file gets this setting and a vec_chunks_1024 table; without it
        // both stay absent, yet the migrations still reach 27.
        if (scalar(*connection, "SELECT COUNT(*) FROM settings WHERE key = 'active_vec_table'") != 0)
            _exit(12);
        if (scalar(*connection, "PRAGMA user_version") != 27)
            _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SettingValue, TellsAMissingKeyFromAnEmptyValue)
{
    TempDir dir;
    auto db = open_or_die(dir / "ostrel.db");
    ASSERT_TRUE(db);
    exec(*db, "INSERT INTO settings (key, value) VALUES ('empty', ''), ('engine', 'local')");
    // The outer value() unwraps the success or failure of the lookup; the inner optional tells
    // whether the key has a row.
    EXPECT_EQ(get_setting_value(*db, "missing").value(), std::nullopt);
    EXPECT_EQ(get_setting_value(*db, "empty").value(), std::optional<std::string>(""));
    EXPECT_EQ(get_setting_value(*db, "engine").value(), std::optional<std::string>("local"));
    EXPECT_EQ(get_setting_value(*db, "migration_doc_identity_v1_markers_cleared").value(),
              std::optional<std::string>("false"));
}

// Gives each test a migrated database with one extra table, whose primary key lets a test provoke
// a failing insert by repeating a name.
class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = open_or_die(dir / "ostrel.db");
        ASSERT_TRUE(db);
        exec(*db, "CREATE TABLE items (name TEXT PRIMARY KEY)");
    }

    std::vector<std::string> items() { return column(*db, "SELECT name FROM items ORDER BY name"); }

    // Members are destroyed in reverse order, so the fixture lets go of the database before the
    // folder that holds its file.
    TempDir dir;
    std::shared_ptr<Database> db;
};

TEST_F(TransactionTest, CommitsWhenTheBodySucceeds)
{
    auto done = db->transaction([](Connection& connection) -> Result<void> {
        OSTREL_TRY_VOID(connection.execute_batch("INSERT INTO items VALUES ('a'); INSERT INTO items VALUES ('b');"));
        return ok();
    });
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(items(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(TransactionTest, RollsBackWhenTheBodyFails)
{
    // The first insert succeeds and the second makes OSTREL_TRY_VOID return its error early, so
    // the empty table afterwards shows that the whole transaction was undone, not just the failing
    // statement.
    auto done = db->transaction([](Connection& connection) -> Result<void> {
        OSTREL_TRY_VOID(connection.execute_batch("INSERT INTO items VALUES ('a')"));
        OSTREL_TRY_VOID(connection.execute_batch("INSERT INTO items VALUES ('a')")); // duplicate key
        return ok();
    });
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), "UNIQUE constraint failed: items.name");
    EXPECT_TRUE(items().empty());
}

TEST_F(TransactionTest, RollsBackWhenTheBodyThrows)
{
    EXPECT_THROW(db->transaction([](Connection& connection) -> Result<void> {
        (void)connection.execute_batch("INSERT INTO items VALUES ('a')");
        throw std::runtime_error("a third-party library failed");
    }),
                 std::runtime_error);
    EXPECT_TRUE(items().empty());
    // The lock was released on the way out: the next statement runs.
    exec(*db, "INSERT INTO items VALUES ('b')");
    EXPECT_EQ(items(), (std::vector<std::string>{"b"}));
}

TEST_F(TransactionTest, ALockRollsBackWhatAnEarlierHolderLeftOpen)
{
    {
        auto connection = db->lock();
        // The handle goes away with its transaction still open. If the next holder inherited it,
        // 'later' would join the abandoned work instead of being committed by itself.
        exec(*connection, "BEGIN; INSERT INTO items VALUES ('abandoned');");
    }
    {
        auto connection = db->lock();
        EXPECT_FALSE(connection->in_transaction());
        exec(*connection, "INSERT INTO items VALUES ('later')");
    }
    EXPECT_EQ(items(), (std::vector<std::string>{"later"}));
}

TEST_F(TransactionTest, NestedUseOfOneStatementGetsAPrivateCopy)
{
    exec(*db, "INSERT INTO items VALUES ('a'), ('b')");
    auto connection = db->lock();
    const std::string sql = "SELECT name FROM items ORDER BY name";
    auto outer = connection->prepare(sql);
    ASSERT_TRUE(outer);
    ASSERT_TRUE(outer->step().value());
    // The outer statement stands on 'a'. Were the inner one the same SQLite statement, the two
    // would share one position and the outer step could not go on to 'b' by itself.
    auto inner = connection->prepare(sql);
    ASSERT_TRUE(inner);
    ASSERT_TRUE(inner->step().value());
    EXPECT_EQ(inner->get<std::string>(0).value(), "a");
    ASSERT_TRUE(outer->step().value());
    EXPECT_EQ(outer->get<std::string>(0).value(), "b");
}

TEST_F(TransactionTest, ACachedStatementStartsFreshForItsNextUser)
{
    exec(*db, "INSERT INTO items VALUES ('a'), ('b')");
    const std::string sql = "SELECT name FROM items WHERE name >= ?1 ORDER BY name";
    for (int round = 0; round < 2; ++round) {
        // Each round leaves the statement on its first row with 'b' unread. If round 1 got it back
        // without a reset, bind would be refused, as SQLite allows no binding on a statement that
        // is under way.
        auto connection = db->lock();
        auto statement = connection->prepare(sql);
        ASSERT_TRUE(statement);
        ASSERT_TRUE(statement->bind(1, "a"));
        ASSERT_TRUE(statement->step().value()) << "round " << round;
        EXPECT_EQ(statement->get<std::string>(0).value(), "a") << "round " << round;
    }
}

TEST_F(TransactionTest, TakingTheLockTwiceOnOneThreadStopsTheProgram)
{
    EXPECT_DEATH(
        {
            auto first = db->lock();
            auto second = db->lock();
        },
        "");
}

TEST(ColumnReading, AMismatchedColumnFailsWithItsPositionAndName)
{
    TempDir dir;
    auto connection = open_raw(dir / "plain.db");
    ASSERT_TRUE(connection);
    // 4294967296 is 2^32: it fits the 64-bit integer SQLite returns but not an int32, whose
    // largest value is 2147483647.
    auto statement = connection->prepare("SELECT NULL AS index_status, 'text' AS word, 4294967296 AS big");
    ASSERT_TRUE(statement);
    ASSERT_TRUE(statement->step().value());
    EXPECT_EQ(statement->get<std::string>(0).error().message(), "Invalid column type Null at index: 0, name: index_status");
    EXPECT_EQ(statement->get<std::int64_t>(1).error().message(), "Invalid column type Text at index: 1, name: word");
    EXPECT_EQ(statement->get<std::int32_t>(2).error().message(), "Integer 4294967296 out of range at index 2");
    EXPECT_EQ(statement->get<std::optional<std::string>>(0).value(), std::nullopt);
}

TEST(ColumnReading, PrepareRefusesMoreThanOneStatement)
{
    TempDir dir;
    auto connection = open_raw(dir / "plain.db");
    ASSERT_TRUE(connection);
    // SQLite compiles only the first statement of a text and hands back the rest, so without this
    // refusal the second would be dropped without a word.
    auto statement = connection->prepare("SELECT 1; DROP TABLE settings");
    ASSERT_FALSE(statement);
    EXPECT_THAT(statement.error().message(), HasSubstr("more than one SQL statement"));
    EXPECT_TRUE(connection->prepare("SELECT 1; -- a comment\n"));
}

} // namespace
} // namespace ostrel::testing
