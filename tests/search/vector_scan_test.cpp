// Semantic search's vector stage, scanned from the table's stored chunks, against sqlite-vec's own
// exact search on the same real database: the same ids with the same distances in the same order,
// with many equal distances (within a chunk and across chunks), zero vectors, deleted slots and rows
// without an embedding row; at a width the scan's groups of four components divide and at one
// they do not.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/database.hpp"
#include "search/semantic/semantic_search.hpp"
#include "support/database_probe.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::search {
namespace {

std::string vector_json(const std::vector<float>& vector)
{
    std::string text = "[";
    for (std::size_t i = 0; i < vector.size(); ++i)
        text += (i ? "," : "") + std::to_string(vector[i]);
    return text + "]";
}

// sqlite-vec's search as the statement without the scan asks it.
std::vector<NearestChunk> sqlite_vec_nearest(Database& database, const VecTableName& table,
                                             const std::vector<float>& query, std::int64_t limit)
{
    auto connection = database.lock();
    auto nearest = connection->prepare("SELECT chunk_id, distance FROM " + table.text() +
                                       " WHERE embedding MATCH ?1 AND chunk_id IN (SELECT chunk_id FROM "
                                       "chunk_embeddings WHERE vec_table = '" +
                                       table.text() + "') ORDER BY distance LIMIT ?2");
    EXPECT_TRUE(nearest) << nearest.error().message();
    EXPECT_TRUE(nearest->bind_floats(1, query));
    EXPECT_TRUE(nearest->bind(2, limit));
    std::vector<NearestChunk> pairs;
    while (true) {
        auto row = nearest->step();
        EXPECT_TRUE(row) << row.error().message();
        if (!row || !*row)
            break;
        auto distance = nearest->get<std::optional<double>>(1);
        if (!distance || !*distance)
            continue;
        const auto narrowed = static_cast<float>(**distance);
        if (narrowed <= kMaxMatchDistance)
            pairs.push_back({*nearest->get<std::int64_t>(0), narrowed});
    }
    return pairs;
}

void check_scan_against_sqlite_vec(Database& database, const VecTableName& table, std::size_t width)
{
    const std::size_t rows = 3000; // three of sqlite-vec's chunks of 1024
    testing::exec(database,
                  "CREATE VIRTUAL TABLE " + table.text() +
                      " USING vec0(chunk_id INTEGER PRIMARY KEY, embedding FLOAT[" + std::to_string(width) +
                      "] distance_metric=cosine);"
                      "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) "
                  "VALUES ('d', '/w/d.md', 'd.md', 'h', 't', 'T');"
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(rows) +
                      ") INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) "
                      "SELECT i, 'd', i, 'text', 'h' FROM n;");
    // Twenty distinct vectors of positive components (close enough to pass the distance limit),
    // repeated all over, and every 97th row a zero vector.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> component(0.0F, 1.0F);
    std::vector<std::vector<float>> pool(20, std::vector<float>(width));
    for (auto& vector : pool)
        for (float& value : vector)
            value = component(random);
    {
        auto connection = database.lock();
        testing::exec(*connection, "BEGIN");
        auto insert = connection->prepare("INSERT INTO " + table.text() + " (chunk_id, embedding) VALUES (?1, ?2)");
        ASSERT_TRUE(insert);
        for (std::size_t row = 1; row <= rows; ++row) {
            const std::vector<float> vector = row % 97 == 0 ? std::vector<float>(width, 0.0F) : pool[random() % 20];
            ASSERT_TRUE(insert->bind(1, static_cast<std::int64_t>(row)) && insert->bind_floats(2, vector) &&
                        insert->execute());
        }
        testing::exec(*connection, "COMMIT");
    }
    // Holes in the chunks (deleted rows, some written again at the end), and rows without an
    // embedding row, which do not count.
    testing::exec(database, "DELETE FROM " + table.text() + " WHERE chunk_id % 13 = 0;"
                             "INSERT INTO " + table.text() + " (chunk_id, embedding) VALUES (26, '" +
                                 vector_json(pool[3]) + "'), (1300, '" + vector_json(pool[3]) +
                                 "');"
                                 "INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) SELECT id, 1, "
                                 "'" + table.text() + "' FROM chunks WHERE id % 7 <> 0;");

    std::vector<std::vector<float>> queries = {pool[0], pool[3], std::vector<float>(width, 0.0F)};
    for (int extra = 0; extra < 5; ++extra) {
        std::vector<float> query(width);
        for (float& value : query)
            value = component(random);
        queries.push_back(query);
    }
    for (std::size_t query_idx = 0; query_idx < queries.size(); ++query_idx) {
        for (std::uint64_t limit : {1, 10, 150, 4096}) {
            SCOPED_TRACE("query " + std::to_string(query_idx) + ", limit " + std::to_string(limit));
            auto scanned = vector_search_chunks(database, table, queries[query_idx], limit, std::nullopt);
            ASSERT_TRUE(scanned) << scanned.error().message();
            const std::vector<NearestChunk> expected =
                sqlite_vec_nearest(database, table, queries[query_idx], static_cast<std::int64_t>(limit));
            ASSERT_EQ(scanned->size(), expected.size());
            for (std::size_t idx = 0; idx < expected.size(); ++idx) {
                EXPECT_EQ((*scanned)[idx].chunk_id, expected[idx].chunk_id) << "at " << idx;
                EXPECT_EQ((*scanned)[idx].distance, expected[idx].distance) << "at " << idx;
            }
        }
    }
}

TEST(VectorScan, GivesSqliteVecsHitsInItsOrderWithTiesZeroVectorsAndHoles)
{
    testing::require_vector_extension();
    for (const std::size_t width : {8, 11}) {
        SCOPED_TRACE("width " + std::to_string(width));
        testing::TempDir home;
        auto database = testing::open_or_die(home / "ostrel.db");
        const VecTableName table = VecTableName::parse("vec_chunks_" + std::to_string(width)).value();
        check_scan_against_sqlite_vec(*database, table, width);
    }
}

} // namespace
} // namespace ostrel::search
