// The removal of one document's vectors on a real database file: every vector table its
// embedding rows name, in groups of 500 ids, with a stored table name that could carry more SQL
// skipped and its rows still removed.

#include <gtest/gtest.h>

#include "database/database_test_support.hpp"
#include "database/neighbours/embedding_rollback.hpp"
#include "database/vec_tables.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

// `count` chunks of `document` from id `first` on, each with a vector in vec_chunks_4 and a
// `chunk_embeddings` row per table in `tables` (the seeded models 1 and 2, then model 99).
void add_embedded_chunks(Database& database, const std::string& document, int first, int count,
                         const std::vector<std::string>& tables)
{
    const std::string range = "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) + " UNION ALL SELECT i + 1 "
                              "FROM n WHERE i < " + std::to_string(first + count - 1) + ") ";
    exec(database, range + "INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) "
                           "SELECT i, '" + document + "', i, 'text ' || i, 'h' || i FROM n");
    for (std::size_t table_idx = 0; table_idx < tables.size(); ++table_idx) {
        const std::string& table = tables[table_idx];
        if (is_valid_vec_table_name(table))
            exec(database, range + "INSERT INTO " + table + " (chunk_id, embedding) SELECT i, '[1, 0, 0, 0]' FROM n");
        const int model_id = table_idx < 2 ? static_cast<int>(table_idx) + 1 : 99;
        exec(database, range + "INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) SELECT i, " +
                           std::to_string(model_id) + ", '" + table + "' FROM n");
    }
}

TEST(DocumentEmbeddingsRemoval, EveryNamedTableInGroupsAndTheRowsWithThem)
{
    TempDir dir;
    auto db = open_or_die(dir / "ostrel.db");
    ASSERT_TRUE(db);
    {
        auto connection = db->lock();
        ASSERT_TRUE(create_vec_table(*connection, 4));
    }
    exec(*db, "CREATE VIRTUAL TABLE vec_chunks_04 USING vec0(chunk_id INTEGER PRIMARY KEY, embedding FLOAT[4]);"
              "INSERT INTO embedding_models (id, name, provider, dimensions) VALUES (99, 'c', 'x', 4);"
              "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES "
              "('doc_a', '/w/a.md', 'a.md', 'h', 't', 'A'), ('doc_b', '/w/b.md', 'b.md', 'h', 't', 'B'), "
              "('doc_c', '/w/c.md', 'c.md', 'h', 't', 'C')");
    // 1,201 chunks in two valid tables (an earlier model's too) and under a name with more SQL.
    add_embedded_chunks(*db, "doc_a", 1, 1201, {"vec_chunks_4", "vec_chunks_04", "vec_chunks_4; DROP TABLE chunks"});
    add_embedded_chunks(*db, "doc_b", 2001, 3, {"vec_chunks_4"});
    exec(*db, "INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) VALUES (3001, 'doc_c', 0, 'c', 'h')");

    LogCapture logs;
    auto removed = remove_document_embeddings(*db, "doc_a");
    ASSERT_TRUE(removed) << removed.error().message();

    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunks WHERE document_id = 'doc_a'"), 1201) << "the chunks stay";
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunk_embeddings WHERE chunk_id <= 1201"), 0);
    EXPECT_TRUE(column(*db, "SELECT chunk_id FROM vec_chunks_04").empty());
    EXPECT_EQ(column(*db, "SELECT chunk_id FROM vec_chunks_4"), (std::vector<std::string>{"2001", "2002", "2003"}));
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunk_embeddings"), 3) << "the other document keeps its rows";
    std::size_t warnings = 0;
    for (const auto& line : logs.lines())
        warnings += line == "ostrel_lib::services::chunk_embeddings: remove_document_embeddings: skipping invalid "
                            "vec table name \"vec_chunks_4; DROP TABLE chunks\""
                        ? 1
                        : 0;
    EXPECT_EQ(warnings, 3U) << "once per group of 500, 500 and 201";

    // A document without chunks, and one with chunks but no embeddings: nothing to do.
    EXPECT_TRUE(remove_document_embeddings(*db, "doc_none"));
    EXPECT_TRUE(remove_document_embeddings(*db, "doc_c"));
    EXPECT_EQ(column(*db, "SELECT chunk_id FROM vec_chunks_4").size(), 3U);
}

} // namespace
} // namespace ostrel::testing
