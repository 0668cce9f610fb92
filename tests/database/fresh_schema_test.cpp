// A new file migrates from 0 to 27 and ends with exactly the tables, columns, indexes, triggers,
// foreign keys and seed rows of the current schema, and nothing else.

#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "database/database_test_support.hpp"
#include "database/migrations/migration_runner.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// Each column as "name TYPE [NOT NULL] [DEFAULT x] [PK]", in table order.
const std::map<std::string, std::vector<std::string>>& expected_columns()
{
    // Built once, on the first call. The map iterates by table name, while each vector keeps the
    // table's own column order, which the comparison relies on. A key such as "id TEXT PK" carries
    // no NOT NULL because SQLite does not report a primary key column as NOT NULL unless it is
    // declared so.
    static const std::map<std::string, std::vector<std::string>> tables = {
        {"document_index",
         {"id TEXT PK", "file_path TEXT NOT NULL", "file_name TEXT NOT NULL", "file_hash TEXT NOT NULL",
          "file_size INTEGER NOT NULL DEFAULT 0", "file_modified_at TEXT NOT NULL", "title TEXT NOT NULL",
          "category TEXT", "tags TEXT", "summary TEXT", "word_count INTEGER DEFAULT 0",
          "index_status TEXT DEFAULT 'pending'", "embed_status TEXT DEFAULT 'pending'", "last_indexed_at TEXT",
          "last_embedded_at TEXT", "index_error TEXT", "created_at TEXT NOT NULL DEFAULT datetime('now')",
          "updated_at TEXT NOT NULL DEFAULT datetime('now')", "last_accessed TEXT"}},
        {"chunks",
         {"id INTEGER PK", "document_id TEXT NOT NULL", "chunk_index INTEGER NOT NULL", "content TEXT NOT NULL",
          "content_hash TEXT NOT NULL", "token_count INTEGER", "start_offset INTEGER", "end_offset INTEGER",
          "section_path TEXT", "chunk_type TEXT DEFAULT 'text'", "created_at TEXT DEFAULT datetime('now')",
          "file_path TEXT"}},
        {"chunk_embeddings",
         {"chunk_id INTEGER NOT NULL PK", "model_id INTEGER NOT NULL PK", "vec_table TEXT NOT NULL",
          "created_at TEXT DEFAULT datetime('now')"}},
        {"embedding_models",
         {"id INTEGER PK", "name TEXT NOT NULL", "provider TEXT NOT NULL", "dimensions INTEGER NOT NULL",
          "is_default INTEGER DEFAULT 0", "is_available INTEGER DEFAULT 1", "created_at TEXT DEFAULT datetime('now')"}},
        {"indexing_queue",
         {"id INTEGER PK", "document_id TEXT NOT NULL", "operation TEXT NOT NULL", "priority INTEGER DEFAULT 5",
          "status TEXT DEFAULT 'pending'", "model_id INTEGER", "error_message TEXT", "attempts INTEGER DEFAULT 0",
          "created_at TEXT DEFAULT datetime('now')", "started_at TEXT", "completed_at TEXT"}},
        {"indexing_stats", {"key TEXT PK", "value INTEGER DEFAULT 0", "updated_at TEXT DEFAULT datetime('now')"}},
        {"chat_messages",
         {"id TEXT PK", "document_id TEXT NOT NULL", "file_path TEXT", "role TEXT NOT NULL DEFAULT 'assistant'",
          "content TEXT NOT NULL DEFAULT ''", "message_type TEXT NOT NULL DEFAULT 'user'", "source TEXT", "status TEXT",
          "is_active INTEGER DEFAULT 0", "input_context TEXT", "tool_calls TEXT", "result_data TEXT", "thinking TEXT",
          "annotation_count INTEGER DEFAULT 0", "created_at TEXT NOT NULL DEFAULT datetime('now')", "attachments TEXT"}},
        {"settings", {"key TEXT PK", "value TEXT NOT NULL", "updated_at TEXT NOT NULL DEFAULT datetime('now')"}},
        {"request_cost_log",
         {"id INTEGER PK", "document_id TEXT", "provider TEXT NOT NULL", "model TEXT NOT NULL",
          "input_tokens INTEGER NOT NULL DEFAULT 0", "output_tokens INTEGER NOT NULL DEFAULT 0",
          "cached_tokens INTEGER DEFAULT 0", "estimated_cost_usd REAL", "compression_ratio REAL", "cache_hit_ratio REAL",
          "zone_a_tokens INTEGER DEFAULT 0", "zone_b_tokens INTEGER DEFAULT 0", "zone_c_tokens INTEGER DEFAULT 0",
          "zone_d_tokens INTEGER DEFAULT 0", "messages_total INTEGER DEFAULT 0",
          "created_at TEXT NOT NULL DEFAULT datetime('now')", "routed_tier TEXT", "routing_reason TEXT",
          "user_model_override INTEGER DEFAULT 0"}},
        {"acceptances",
         {"id INTEGER PK", "document_id TEXT NOT NULL", "document_version TEXT NOT NULL", "accepted_at TEXT NOT NULL",
          "withdrawn_at TEXT", "locale TEXT NOT NULL", "app_version TEXT NOT NULL", "os_platform TEXT NOT NULL",
          "device_id_hash TEXT NOT NULL", "account_id TEXT", "ip_hash TEXT", "user_agent_hash TEXT",
          "acceptance_method TEXT NOT NULL", "notes TEXT"}},
        {"draft_snapshots",
         {"virtual_path TEXT NOT NULL PK", "title TEXT NOT NULL", "frontmatter TEXT NOT NULL", "extension TEXT NOT NULL",
          "target_folder TEXT NOT NULL", "document_id TEXT", "content TEXT NOT NULL",
          "updated_at TEXT NOT NULL DEFAULT datetime('now')", "closed_at TEXT", "import_id TEXT"}},
        {"tags", {"id TEXT PK", "name TEXT NOT NULL", "color TEXT", "created_at TEXT NOT NULL DEFAULT datetime('now')"}},
    };
    return tables;
}

std::vector<std::string> described_columns(Connection& connection, const std::string& table)
{
    return column(connection,
                  "SELECT name || ' ' || type || CASE WHEN \"notnull\" THEN ' NOT NULL' ELSE '' END"
                  " || CASE WHEN dflt_value IS NOT NULL THEN ' DEFAULT ' || dflt_value ELSE '' END"
                  " || CASE WHEN pk > 0 THEN ' PK' ELSE '' END FROM pragma_table_info('"
                      + table + "') ORDER BY cid");
}

// Runs the migrations alone on a raw connection, so the tests see what they create and nothing
// that opening a Database adds, such as the default vector table and its setting. foreign_keys is
// on, which the cascade and refusal tests need.
class FreshSchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection = open_raw(dir / "ostrel.db");
        ASSERT_TRUE(connection);
        auto migrated = run_migrations(*connection);
        ASSERT_TRUE(migrated) << migrated.error().message();
    }

    std::vector<std::string> names_of(const std::string& type)
    {
        // The automatic indexes behind PRIMARY KEY and UNIQUE are left out, as SQLite names them
        // itself; the filter changes nothing for other types.
        return column(*connection, "SELECT name FROM sqlite_master WHERE type = '" + type
                                       + "' AND name NOT LIKE 'sqlite_autoindex_%' ORDER BY name");
    }

    TempDir dir;
    std::unique_ptr<Connection> connection;
};

TEST_F(FreshSchemaTest, HasExactlyTheTablesOfTheCurrentSchema)
{
    std::vector<std::string> expected;
    for (const auto& [table, columns] : expected_columns())
        expected.push_back(table);
    // chat_messages_fts is an FTS5 table, and the four names after it are tables FTS5 keeps for
    // it. A _content table would join them only if the index stored the text itself. SQLite adds
    // sqlite_sequence once a table uses AUTOINCREMENT.
    expected.insert(expected.end(), {"chat_messages_fts", "chat_messages_fts_config", "chat_messages_fts_data",
                                     "chat_messages_fts_docsize", "chat_messages_fts_idx", "sqlite_sequence"});
    // Order is ignored, but a missing, extra or repeated name fails, so a table added by a new
    // migration has to be entered in expected_columns() too.
    EXPECT_THAT(names_of("table"), UnorderedElementsAreArray(expected));
    EXPECT_TRUE(names_of("view").empty());
    EXPECT_EQ(scalar(*connection, "PRAGMA user_version"), 27);
}

TEST_F(FreshSchemaTest, EveryTableHasItsColumnsInOrder)
{
    for (const auto& [table, columns] : expected_columns())
        EXPECT_EQ(described_columns(*connection, table), columns) << table;
}

TEST_F(FreshSchemaTest, HasExactlyTheNamedIndexes)
{
    EXPECT_THAT(names_of("index"),
                UnorderedElementsAreArray(std::vector<std::string>{
                    "idx_doc_index_path", "idx_doc_index_category", "idx_doc_index_status", "idx_doc_index_embed",
                    "idx_doc_index_modified", "idx_chunks_document", "idx_chunks_hash", "idx_chunks_doc_hash",
                    "idx_chunks_file_path", "idx_chunk_embeddings_model", "idx_queue_status_priority",
                    "idx_queue_document", "idx_queue_unique_pending", "idx_chat_messages_document_id",
                    "idx_chat_messages_document_created", "idx_chat_messages_type", "idx_chat_messages_file_path",
                    "idx_cost_log_document", "idx_cost_log_created", "idx_cost_log_provider",
                    "idx_acceptances_doc_version", "idx_acceptances_accepted_at", "idx_draft_snapshots_closed_at"}));
    // The name alone does not show that this index is partial. The WHERE clause is what lets
    // completed and failed jobs of one kind pile up beside a single pending one, so the full SQL
    // is pinned.
    EXPECT_THAT(column(*connection, "SELECT sql FROM sqlite_master WHERE name = 'idx_queue_unique_pending'"),
                ElementsAre("CREATE UNIQUE INDEX idx_queue_unique_pending ON indexing_queue(document_id, operation) "
                            "WHERE status = 'pending'"));
    // Origin 'u' marks an index made by a UNIQUE constraint, which names_of() filters out. It is
    // number 2 because the TEXT primary key takes number 1.
    EXPECT_EQ(column(*connection, "SELECT name || ':' || \"unique\" FROM pragma_index_list('document_index') "
                                  "WHERE origin = 'u'"),
              std::vector<std::string>{"sqlite_autoindex_document_index_2:1"})
        << "file_path is UNIQUE";
}

TEST_F(FreshSchemaTest, HasExactlyTheTriggers)
{
    EXPECT_THAT(names_of("trigger"),
                UnorderedElementsAreArray(std::vector<std::string>{"stats_chunk_insert", "stats_chunk_delete",
                                                                   "stats_embedding_insert", "stats_embedding_delete",
                                                                   "chat_fts_insert", "chat_fts_update",
                                                                   "chat_fts_delete"}));
}

TEST_F(FreshSchemaTest, HasExactlyTheForeignKeys)
{
    auto keys = column(*connection,
                       "SELECT m.name || '.' || f.\"from\" || ' -> ' || f.\"table\" || '(' || f.\"to\" || ') ' || f.on_delete "
                       "FROM sqlite_master AS m, pragma_foreign_key_list(m.name) AS f "
                       "WHERE m.type = 'table' ORDER BY 1");
    // chat_messages, request_cost_log, acceptances and draft_snapshots have a document_id but no
    // entry here, so no foreign key removes their rows with a document. CASCADE takes chunks,
    // their embeddings and queued jobs away with it, while NO ACTION on model_id means a model
    // still referred to cannot be deleted.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "chunk_embeddings.chunk_id -> chunks(id) CASCADE",
                        "chunk_embeddings.model_id -> embedding_models(id) NO ACTION",
                        "chunks.document_id -> document_index(id) CASCADE",
                        "indexing_queue.document_id -> document_index(id) CASCADE",
                        "indexing_queue.model_id -> embedding_models(id) NO ACTION",
                    }));
}

TEST_F(FreshSchemaTest, HasTheSeedRows)
{
    // Joining with || turns a row to NULL as soon as one part is NULL, so this also pins that each
    // of these columns is filled. The first line reads as id 1, 1024 dimensions, default and
    // available; the second model is available but not the default.
    EXPECT_EQ(column(*connection, "SELECT id || ' ' || name || ' ' || provider || ' ' || dimensions || ' ' || "
                                  "is_default || ' ' || is_available FROM embedding_models ORDER BY id"),
              (std::vector<std::string>{"1 bge-m3 llamacpp 1024 1 1", "2 nomic-embed-text-v1.5 llamacpp 768 0 1"}));
    EXPECT_EQ(column(*connection, "SELECT key || '=' || value FROM indexing_stats ORDER BY key"),
              (std::vector<std::string>{"chunked_documents=0", "embedded_chunks=0", "embedded_documents=0",
                                        "total_chunks=0", "total_documents=0"}));
    // active_vec_table is not among the settings yet: the migrations do not write it, opening a
    // Database does.
    EXPECT_EQ(column(*connection, "SELECT key || '=' || value FROM settings"),
              std::vector<std::string>{"migration_doc_identity_v1_markers_cleared=false"});
    // These nine tables and the three seeded ones above make up the twelve of expected_columns().
    for (const char* table : {"document_index", "chunks", "chunk_embeddings", "indexing_queue", "chat_messages",
                              "request_cost_log", "acceptances", "draft_snapshots", "tags"})
        EXPECT_EQ(scalar(*connection, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
}

TEST_F(FreshSchemaTest, TheCountersAndTheChatIndexFollowTheirTables)
{
    // The document comes first because the foreign keys are enforced. vec_table is plain text to
    // this schema: neither of the vector tables named here exists on this connection, and the rows
    // are accepted all the same.
    exec(*connection, R"sql(
INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title)
VALUES ('doc_000000000001', '/w/a.md', 'a.md', 'h', 'now', 'A');
INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) VALUES
    (1, 'doc_000000000001', 0, 'one', 'h1'), (2, 'doc_000000000001', 0, 'two', 'h2');
INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES (1, 1, 'vec_chunks_1024'), (1, 2, 'vec_chunks_768');
INSERT INTO chat_messages (id, document_id, content) VALUES ('m1', 'doc_000000000001', 'apples and pears');
)sql");
    auto counter = [&](const std::string& key) {
        return scalar(*connection, "SELECT value FROM indexing_stats WHERE key = '" + key + "'");
    };
    EXPECT_EQ(counter("total_chunks"), 2) << "two chunks of one document may share a position";
    // The counter follows rows of chunk_embeddings, not distinct chunks: chunk 1 counts twice, for
    // models 1 and 2, and chunk 2 has no row.
    EXPECT_EQ(counter("embedded_chunks"), 2);
    exec(*connection, "DELETE FROM chunks WHERE id = 1");
    EXPECT_EQ(counter("total_chunks"), 1);
    EXPECT_EQ(counter("embedded_chunks"), 0) << "the cascade to chunk_embeddings lowers the counter";
    // Chunk 2 is still there when the counter is forced to 0, so its deletion would bring -1 if
    // the count had no lower bound.
    exec(*connection, "UPDATE indexing_stats SET value = 0; DELETE FROM chunks;");
    EXPECT_EQ(counter("total_chunks"), 0) << "never below 0";

    auto matches = [&](const std::string& word) {
        return scalar(*connection, "SELECT COUNT(*) FROM chat_messages_fts WHERE chat_messages_fts MATCH '" + word + "'");
    };
    EXPECT_EQ(matches("apples"), 1);
    exec(*connection, "UPDATE chat_messages SET content = 'plums only' WHERE id = 'm1'");
    EXPECT_EQ(matches("apples"), 0);
    EXPECT_EQ(matches("plums"), 1);
    exec(*connection, "DELETE FROM chat_messages");
    EXPECT_EQ(matches("plums"), 0);

    // The chunks are all gone by now, and with them every reference to model 1, so a new one is
    // needed for the delete below to be refused.
    exec(*connection, "INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) "
                      "VALUES (3, 'doc_000000000001', 0, 'three', 'h3');"
                      "INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES (3, 1, 'vec_chunks_1024');");
    auto refused = connection->execute_batch("DELETE FROM embedding_models WHERE id = 1");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "FOREIGN KEY constraint failed");
}

TEST_F(FreshSchemaTest, ASecondPendingJobOfOneKindIsRefused)
{
    // The first job is pending by default; the completed and failed ones share its document and
    // operation and are accepted, as the unique index covers pending rows only.
    exec(*connection, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) "
                      "VALUES ('doc_000000000001', '/w/a.md', 'a.md', 'h', 'now', 'A');"
                      "INSERT INTO indexing_queue (document_id, operation) VALUES ('doc_000000000001', 'chunk');"
                      "INSERT INTO indexing_queue (document_id, operation, status) VALUES "
                      "('doc_000000000001', 'chunk', 'completed'), ('doc_000000000001', 'chunk', 'failed');");
    auto refused = connection->execute_batch(
        "INSERT INTO indexing_queue (document_id, operation) VALUES ('doc_000000000001', 'chunk')");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "UNIQUE constraint failed: indexing_queue.document_id, indexing_queue.operation");
    // The conflict target repeats the WHERE of the partial index, as SQLite needs it to match the
    // two. The waiting job's priority goes from the default 5 to 15 and no row is added.
    exec(*connection, "INSERT INTO indexing_queue (document_id, operation, priority) VALUES ('doc_000000000001', 'chunk', 15) "
                      "ON CONFLICT(document_id, operation) WHERE status = 'pending' DO UPDATE SET priority = excluded.priority");
    EXPECT_EQ(scalar(*connection, "SELECT priority FROM indexing_queue WHERE status = 'pending'"), 15);
}

// Goes through open_or_die() instead of the fixture, as the vector table comes from opening the
// database and not from the migrations.
TEST(OpenFreshDatabase, SetsUpTheDefaultVectorTable)
{
    TempDir dir;
    auto db = open_or_die(dir / "ostrel.db");
    ASSERT_TRUE(db);
    auto connection = db->lock();
    EXPECT_EQ(column(*connection, "SELECT value FROM settings WHERE key = 'active_vec_table'"),
              std::vector<std::string>{"vec_chunks_1024"});
    // In GLOB, unlike LIKE, the underscore stands for itself. The second pattern drops names with
    // a further part, such as the tables vec0 keeps beside vec_chunks_1024, so one name is left.
    EXPECT_EQ(column(*connection, "SELECT name FROM sqlite_master WHERE name GLOB 'vec_chunks_*' "
                                  "AND name NOT GLOB 'vec_chunks_*_*'"),
              std::vector<std::string>{"vec_chunks_1024"});
}

} // namespace
} // namespace ostrel::testing
