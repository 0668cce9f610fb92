// A migration that fails leaves the file at its old version with none of the run's changes; a file
// written by a newer build is refused and left exactly as it was.

#include <fstream>
#include <iterator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "database/database_test_support.hpp"
#include "database/migrations/migration_runner.hpp"
#include "database/old_version_fixture.hpp"
#include "sqlite3.h"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

using ::testing::HasSubstr;

// Binary mode keeps the bytes as they are on disk, which a byte-for-byte comparison needs. A file
// that can't be opened yields an empty string rather than an error.
std::string file_bytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MigrationFailure, AFailureInMigration20FromVersion17LeavesVersion17)
{
    TempDir dir;
    auto file = dir / "ostrel.db";
    build_database_at_version(file, 17);
    // An ASSERT inside build_database_at_version returns only from that helper, so the test has to
    // stop itself here when the old database could not be built.
    ASSERT_FALSE(HasFatalFailure());
    {
        // A table in the way of migration 20's CREATE TABLE.
        auto raw = open_raw(file);
        // The run starts at 17, so migrations 18 and 19 succeed before 20 meets this table. That
        // is what lets the checks below show that the whole run is undone, not just the failing
        // script.
        exec(*raw, "CREATE TABLE acceptances (unrelated TEXT)");
    }

    auto db = open_database(file);
    ASSERT_FALSE(db);
    EXPECT_THAT(db.error().message(), HasSubstr("Migration 20 (020_acceptances.sql) failed at \"CREATE TABLE acceptances ("));
    EXPECT_THAT(db.error().message(), HasSubstr("table acceptances already exists"));

    auto raw = open_raw(file);
    EXPECT_EQ(scalar(*raw, "PRAGMA user_version"), 17);
    EXPECT_EQ(scalar(*raw, "SELECT COUNT(*) FROM settings WHERE key = 'migration_doc_identity_v1_markers_cleared'"), 0)
        << "no trace of migration 18";
    // Migration 18 resets the chat history, so these three rows being present means its deletes
    // were rolled back. The order is that of text: chat_v13 sorts before chat_v8 because '1' is
    // less than '8'.
    EXPECT_EQ(column(*raw, "SELECT id FROM chat_messages ORDER BY id"), (std::vector<std::string>{"chat_v13", "chat_v8", "msg_a1"}));
    EXPECT_EQ(scalar(*raw, "SELECT COUNT(*) FROM pragma_table_info('document_index') WHERE name = 'block_count'"), 1)
        << "no trace of migration 19";
}

TEST(MigrationFailure, TheFailingStatementIsNamed)
{
    TempDir dir;
    auto raw = open_raw(dir / "ostrel.db");
    ASSERT_TRUE(run_migrations_to(*raw, 26));
    // Migration 27 deletes from this table, so dropping it makes one known statement fail and the
    // message can be compared in full.
    exec(*raw, "DROP TABLE chunks");
    auto migrated = run_migrations(*raw);
    ASSERT_FALSE(migrated);
    EXPECT_EQ(migrated.error().message(),
              "Migration 27 (027_unindex_playbooks.sql) failed at \"DELETE FROM chunks\": no such table: chunks");
    EXPECT_EQ(scalar(*raw, "PRAGMA user_version"), 26);
    // The connection belongs to the caller and outlives the failed run, so the run must not leave
    // its transaction open on it.
    EXPECT_FALSE(raw->in_transaction());
}

TEST(MigrationFailure, ARowLeftBreakingAForeignKeyIsRefused)
{
    TempDir dir;
    auto file = dir / "ostrel.db";
    build_database_at_version(file, 21);
    ASSERT_FALSE(HasFatalFailure());
    {
        // A row that depends on a model migration 22 removes, checked only at commit.
        auto raw = open_raw(file);
        // Because the constraint is deferred, deleting the model does not fail at once and the
        // broken reference is found at the end of the run. The message names the child table, the
        // rowid of its row (1, the first inserted) and the parent table.
        exec(*raw, "CREATE TABLE model_notes (model_name TEXT REFERENCES embedding_models(name) DEFERRABLE INITIALLY DEFERRED);"
                   "INSERT INTO model_notes VALUES ('nomic-embed-text');");
    }
    auto db = open_database(file);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().message(), "the migrated database breaks a foreign key: model_notes 1 -> embedding_models");
    auto raw = open_raw(file);
    EXPECT_EQ(scalar(*raw, "PRAGMA user_version"), 21);
    EXPECT_EQ(scalar(*raw, "SELECT COUNT(*) FROM embedding_models WHERE name = 'nomic-embed-text'"), 1);
}

TEST(MigrationFailure, RowsThatBrokeAForeignKeyBeforeTheRunDoNotBlockIt)
{
    TempDir dir;
    auto file = dir / "ostrel.db";
    build_database_at_version(file, 26);
    ASSERT_FALSE(HasFatalFailure());
    {
        auto raw = open_raw(file);
        exec(*raw, "PRAGMA foreign_keys = OFF;"
                   "INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) VALUES (500, 'doc_gone', 0, 'x', 'h');");
    }
    auto db = open_or_die(file);
    ASSERT_TRUE(db);
    EXPECT_EQ(scalar(*db, "PRAGMA user_version"), 27);
    // Chunk 500 is still reported as broken, yet the file reached 27: only violations that the run
    // itself causes make it fail, as the test before this one shows.
    EXPECT_EQ(column(*db, "SELECT rowid FROM pragma_foreign_key_check('chunks')"), std::vector<std::string>{"500"})
        << "left for the orphan clean-up";
}

struct NewerFileCase {
    const char* name;
    const char* journal_mode;
};

class NewerSchemaTest : public ::testing::TestWithParam<NewerFileCase> {};

TEST_P(NewerSchemaTest, IsRefusedAndLeftByteForByte)
{
    TempDir dir;
    auto file = dir / "ostrel.db";
    {
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &handle), SQLITE_OK);
        // Version 28 is one more than the build knows. WAL mode is recorded in the database file
        // itself, so the later open meets it again.
        std::string script = std::string("PRAGMA journal_mode = ") + GetParam().journal_mode + ";"
                             "CREATE TABLE future (x TEXT); INSERT INTO future VALUES ('from a newer build');"
                             "PRAGMA user_version = 28;";
        ASSERT_EQ(sqlite3_exec(handle, script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        // Closing the last connection moves the WAL content into the main file and removes the
        // side file, so the bytes read next are complete and a -wal file found later can only come
        // from the refused open.
        sqlite3_close(handle);
    }
    std::string before = file_bytes(file);

    require_vector_extension();
    auto db = open_database(file);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().message(),
              "Attempt to migrate a database with a migration number that is too high (database version 28, this "
              "build knows 27)");
    EXPECT_EQ(file_bytes(file), before);
    // Comparing the main file would not reveal side files, so they are checked separately.
    EXPECT_FALSE(std::filesystem::exists(dir / "ostrel.db-wal"));
    EXPECT_FALSE(std::filesystem::exists(dir / "ostrel.db-journal"));
}

INSTANTIATE_TEST_SUITE_P(JournalModes, NewerSchemaTest,
                         ::testing::Values(NewerFileCase{"rollback_journal", "DELETE"}, NewerFileCase{"wal", "WAL"}),
                         [](const ::testing::TestParamInfo<NewerFileCase>& info) { return std::string(info.param.name); });

TEST(Migrations, AFileAtTheCurrentVersionIsLeftAlone)
{
    TempDir dir;
    auto file = dir / "ostrel.db";
    {
        auto db = open_or_die(file);
        ASSERT_TRUE(db);
        // A new file holds 'false' here, so 'true' survives only if the second open does not write
        // the setting again.
        exec(*db, "UPDATE settings SET value = 'true' WHERE key = 'migration_doc_identity_v1_markers_cleared'");
    }
    auto db = open_or_die(file);
    ASSERT_TRUE(db);
    EXPECT_EQ(column(*db, "SELECT value FROM settings WHERE key = 'migration_doc_identity_v1_markers_cleared'"),
              std::vector<std::string>{"true"});
}

// Versions must run from 1 without a gap and in list order: the script at index 0 is version 1,
// the one at index 26 is version 27.
TEST(Migrations, TheListHasOneScriptPerVersion)
{
    auto scripts = migration_scripts();
    ASSERT_EQ(scripts.size(), static_cast<std::size_t>(k_schema_version));
    for (std::size_t script_idx = 0; script_idx < scripts.size(); ++script_idx)
        EXPECT_EQ(scripts[script_idx].version, static_cast<int>(script_idx) + 1);
}

} // namespace
} // namespace ostrel::testing
