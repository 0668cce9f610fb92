// Databases of every older version, with the rows their builds wrote, open at version 27: the same
// schema as a new file, no broken foreign key, and each row where the migrations put it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "database/database_test_support.hpp"
#include "database/old_version_fixture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

using ::testing::ElementsAreArray;

// The schema is dumped once and reused by every parameter, since building a new database for each
// would give the same list. In the lambda the folder is declared first, so the lock and the
// database are released before it is removed.
std::vector<std::string> fresh_schema()
{
    static const std::vector<std::string> schema = [] {
        TempDir dir;
        auto db = open_or_die(dir / "ostrel.db");
        auto connection = db->lock();
        return schema_dump(*connection);
    }();
    return schema;
}

class UpgradeTest : public ::testing::TestWithParam<int> {
protected:
    // Opening the file is what runs the remaining migrations, so the tests only look at the
    // result. The fatal-failure check keeps a file that was not built from being opened as a new
    // one.
    void SetUp() override
    {
        version = GetParam();
        build_database_at_version(dir / "ostrel.db", version);
        ASSERT_FALSE(HasFatalFailure());
        db = open_or_die(dir / "ostrel.db");
        ASSERT_TRUE(db);
    }

    // True when the starting file already held the rows added at first_version. Files that start
    // at 8 or later contain the document fresh.md, for example, while one that starts at 7 never
    // had it.
    bool since(int first_version) const { return version >= first_version; }

    void carries_the_documents_over()
    {
        std::vector<std::string> expected;
        // A document from before files had paths gets one made from its id, a file name made from
        // its title, an empty hash and its updated_at as the modification time.
        if (since(1))
            expected.push_back("doc_00000000000a|ostrel://legacy/doc_00000000000a|Legacy note.md||2023-01-02 10:00:00|Legacy note|NULL");
        // The contract keeps its last_synced_at as the modification time. The playbook had none,
        // so its time is that of the run and is shown as "*".
        if (since(5)) {
            expected.push_back("doc_00000000000c|/home/user/notes/contract.md|contract.md|sha256:c|2023-02-01 09:00:00|Contract|legal");
            expected.push_back("doc_00000000000d|/home/user/notes/nda.playbook.md|nda.playbook.md|sha256:d|*|Playbook|NULL");
        }
        if (since(6)) {
            expected.push_back("doc_00000000000e|/home/user/notes/LOUD.PLAYBOOK.MD|LOUD.PLAYBOOK.MD||*|Shouting playbook|NULL");
            expected.push_back("doc_00000000000f|/home/user/notes/.playbook.md|.playbook.md||*|Hidden file|NULL");
        }
        // Pushed last because the query orders ids as text, and doc_000000000010 sorts after
        // doc_00000000000f.
        if (since(8))
            expected.push_back("doc_000000000010|/home/user/notes/fresh.md|fresh.md|sha256:10|2023-03-01 00:00:00|Fresh|NULL");
        // Documents of version 5 and 6 were written with the time of the fixture's run: shown as "*".
        auto rows = column(*db, "SELECT id || '|' || file_path || '|' || file_name || '|' || file_hash || '|' || "
                                "CASE WHEN file_modified_at LIKE '2023-%' THEN file_modified_at ELSE '*' END || '|' || "
                                "title || '|' || COALESCE(category, 'NULL') FROM document_index ORDER BY id");
        EXPECT_EQ(rows, expected) << "the soft-deleted document is not carried over";
    }

    void keeps_the_chunks_of_documents_that_are_not_playbooks()
    {
        std::vector<std::string> expected;
        // Chunk 9 goes although its file is named LOUD.PLAYBOOK.MD, so the suffix is matched
        // without regard to case. Chunk 10 stays: a file named just .playbook.md does not count as
        // a playbook.
        if (since(7))
            expected = {"1", "2", "3", "10"}; // 4 and 9 belong to playbooks, 5 to the deleted document
        if (since(8))
            expected.push_back("6");
        if (since(12))
            expected.push_back("7");
        if (since(14))
            expected.push_back("8");
        // The query orders ids as numbers, so the strings are sorted by value; as text, "10" would
        // come before "2". From version 8 the list 1, 2, 3, 10, 6 becomes 1, 2, 3, 6, 10.
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
        EXPECT_EQ(column(*db, "SELECT id FROM chunks ORDER BY id"), expected);
        // The stored counter is compared with a real count, so a migration that removes chunks
        // without correcting the counter is noticed.
        EXPECT_EQ(scalar(*db, "SELECT value FROM indexing_stats WHERE key = 'total_chunks'"),
                  scalar(*db, "SELECT COUNT(*) FROM chunks"));
    }

    void keeps_only_the_local_models_and_what_refers_to_them()
    {
        EXPECT_EQ(column(*db, "SELECT id || ' ' || name FROM embedding_models ORDER BY id"),
                  (std::vector<std::string>{"1 bge-m3", "2 nomic-embed-text-v1.5"}));
        // Embeddings of the old models went with them; chunk 4's embedding went with its playbook chunk.
        EXPECT_EQ(column(*db, "SELECT chunk_id || ' ' || model_id || ' ' || vec_table FROM chunk_embeddings"),
                  since(22) ? std::vector<std::string>{"7 1 vec_chunks_1024"} : std::vector<std::string>{});
        EXPECT_EQ(scalar(*db, "SELECT value FROM indexing_stats WHERE key = 'embedded_chunks'"),
                  scalar(*db, "SELECT COUNT(*) FROM chunk_embeddings"));

        // The chunk job of the first document names no model and stays. Embed jobs queued before
        // 22 go with their models, and the deleted document's chunk job is gone too.
        std::vector<std::string> jobs;
        if (since(7))
            jobs.push_back("doc_00000000000a chunk completed NULL");
        if (since(22))
            jobs.push_back("doc_000000000010 embed completed 1");
        EXPECT_EQ(column(*db, "SELECT document_id || ' ' || operation || ' ' || status || ' ' || COALESCE(model_id, 'NULL') "
                              "FROM indexing_queue ORDER BY id"),
                  jobs);
    }

    void drops_the_old_vector_table_and_keeps_the_current_one()
    {
        // The virtual table keeps its data in helper tables whose names add a further underscore
        // and suffix; the second pattern leaves these out. In GLOB an underscore stands for
        // itself, while in LIKE it would match any character.
        EXPECT_EQ(column(*db, "SELECT name FROM sqlite_master WHERE name GLOB 'vec_chunks_*' AND name NOT GLOB 'vec_chunks_*_*'"),
                  std::vector<std::string>{"vec_chunks_1024"});
        EXPECT_EQ(column(*db, "SELECT value FROM settings WHERE key = 'active_vec_table'"),
                  std::vector<std::string>{"vec_chunks_1024"});
        // The vector of chunk 4 is still there although its chunk and its embedding row are gone,
        // so this list is longer than the one in chunk_embeddings.
        EXPECT_EQ(column(*db, "SELECT chunk_id FROM vec_chunks_1024 ORDER BY chunk_id"),
                  (since(22) ? std::vector<std::string>{"4", "7"} : std::vector<std::string>{}));
    }

    void keeps_what_later_versions_still_hold()
    {
        // The marker comes from a migration, so it is there even for a file that starts at version
        // 0; the theme was stored by the version 1 rows.
        EXPECT_EQ(column(*db, "SELECT key || '=' || value FROM settings WHERE key <> 'active_vec_table' ORDER BY key"),
                  (since(1) ? std::vector<std::string>{"migration_doc_identity_v1_markers_cleared=false", "theme=dark"}
                            : std::vector<std::string>{"migration_doc_identity_v1_markers_cleared=false"}));
        EXPECT_EQ(column(*db, "SELECT name FROM tags"), since(1) ? std::vector<std::string>{"legal"} : std::vector<std::string>{});
        // The chat history before the reset of version 18 is discarded.
        EXPECT_EQ(column(*db, "SELECT id || ' ' || COALESCE(attachments, 'NULL') FROM chat_messages"),
                  since(25)   ? std::vector<std::string>{"chat_v18 []"}
                  : since(18) ? std::vector<std::string>{"chat_v18 NULL"}
                              : std::vector<std::string>{});
        // One row was logged at version 10 and a second at 11, so the count tells whether both
        // came through.
        EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM request_cost_log"), since(11) ? 2 : since(10) ? 1 : 0);
        EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM acceptances"), since(20) ? 1 : 0);
        // The draft exists from version 24, but its import_id is set only at 26; a file that
        // starts at 24 or 25 shows NULL.
        EXPECT_EQ(column(*db, "SELECT virtual_path || ' ' || COALESCE(import_id, 'NULL') FROM draft_snapshots"),
                  since(26)   ? std::vector<std::string>{"virtual://draft-1 0b0f3c1e-9a4e-4d7a-9a51-3f1f6f0e2b7c"}
                  : since(24) ? std::vector<std::string>{"virtual://draft-1 NULL"}
                              : std::vector<std::string>{});
        // The document was added at version 8, so for earlier files the query would return no row
        // to compare.
        if (since(8)) {
            EXPECT_EQ(column(*db, "SELECT tags FROM document_index WHERE id = 'doc_000000000010'"),
                      std::vector<std::string>{"[\"a\",\"b\"]"});
        }
    }

    TempDir dir;
    int version = 0;
    std::shared_ptr<Database> db;
};

TEST_P(UpgradeTest, EndsWithTheSchemaOfANewFile)
{
    auto connection = db->lock();
    EXPECT_EQ(scalar(*connection, "PRAGMA user_version"), 27);
    // Both lists come from schema_dump, so an upgraded file has to match a new one entry by entry,
    // whichever version it started from.
    EXPECT_THAT(schema_dump(*connection), ElementsAreArray(fresh_schema()));
    EXPECT_TRUE(column(*connection, "PRAGMA foreign_key_check").empty());
    EXPECT_EQ(column(*connection, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// The helpers use EXPECT, so a mismatch in one does not stop the others. Each trace lasts until
// its block ends and names the helper in the failure message.
TEST_P(UpgradeTest, KeepsEachRowWhereTheMigrationsPutIt)
{
    {
        SCOPED_TRACE("carries the documents over");
        carries_the_documents_over();
    }
    {
        SCOPED_TRACE("keeps the chunks of documents that are not playbooks");
        keeps_the_chunks_of_documents_that_are_not_playbooks();
    }
    {
        SCOPED_TRACE("keeps only the local models and what refers to them");
        keeps_only_the_local_models_and_what_refers_to_them();
    }
    {
        SCOPED_TRACE("drops the old vector table and keeps the current one");
        drops_the_old_vector_table_and_keeps_the_current_one();
    }
    {
        SCOPED_TRACE("keeps what later versions still hold");
        keeps_what_later_versions_still_hold();
    }
}

// Range leaves out its end, so the tests run from v0 to v26. Version 0 has no file beforehand and
// takes every migration in a single run.
INSTANTIATE_TEST_SUITE_P(FromEachOlderVersion, UpgradeTest, ::testing::Range(0, 27),
                         [](const ::testing::TestParamInfo<int>& info) { return "v" + std::to_string(info.param); });

} // namespace
} // namespace ostrel::testing
