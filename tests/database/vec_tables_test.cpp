/*
 * Checks which strings count as vector table names, how a nearest-neighbour query orders its
 * results, and how opening a database picks the active vector table. The name cases run as one
 * parameterised test; the others work on a real database file in a temporary folder. The two tests
 * of the active table open the same file twice: the first open creates the state, a change is
 * made, and the second open must settle the setting again.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "database/database_test_support.hpp"
#include "database/vec_tables.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

struct NameCase {
    const char* name;
    bool valid;
};

class VecTableNameRule : public ::testing::TestWithParam<NameCase> {};

// The plain check and the parser must give the same verdict, so a name accepted by one cannot be
// turned away by the other.
TEST_P(VecTableNameRule, AcceptsOnlyThePrefixFollowedByDigits)
{
    EXPECT_EQ(is_valid_vec_table_name(GetParam().name), GetParam().valid) << GetParam().name;
    EXPECT_EQ(VecTableName::parse(GetParam().name).has_value(), GetParam().valid);
}

// The rejected names cover a missing number, a suffix or letter after the digits, SQL text after a
// valid start, wrong case, an empty string, a sign, and text before the prefix.
INSTANTIATE_TEST_SUITE_P(Names, VecTableNameRule,
                         ::testing::Values(NameCase{"vec_chunks_1", true}, NameCase{"vec_chunks_4096", true},
                                           NameCase{"vec_chunks_1024", true}, NameCase{"vec_chunks_", false},
                                           NameCase{"vec_chunks_1024_rowids", false}, NameCase{"vec_chunks_12a", false},
                                           NameCase{"vec_chunks_1; DROP TABLE settings", false},
                                           NameCase{"VEC_CHUNKS_1024", false}, NameCase{"", false},
                                           NameCase{"vec_chunks_-5", false}, NameCase{"xvec_chunks_1", false}));

TEST(VecTables, ANearestNeighbourQueryFindsTheClosestChunks)
{
    TempDir dir;
    auto db = open_or_die(dir / "ostrel.db");
    ASSERT_TRUE(db);
    auto connection = db->lock();
    exec(*connection, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES "
                      "('doc_000000000001', '/w/a.md', 'a.md', 'h', 't', 'A'), ('doc_000000000002', '/w/b.md', 'b.md', 'h', 't', 'B');"
                      "INSERT INTO chunks (id, document_id, chunk_index, content, content_hash) VALUES "
                      "(1, 'doc_000000000001', 0, 'x', 'h1'), (2, 'doc_000000000001', 1, 'y', 'h2'), "
                      "(3, 'doc_000000000002', 0, 'z', 'h3');");

    // Three directions in 1024 dimensions: chunk 1 along axis 0, chunk 2 between axes 0 and 1,
    // chunk 3 along axis 1.
    std::vector<float> along_0 = unit_vector(1024, 0);
    // Becomes (1, 1, 0, ...), with length sqrt(2) rather than 1. It needs no scaling because
    // cosine distance depends on direction alone.
    std::vector<float> between = unit_vector(1024, 0);
    between[1] = 1.0F;
    std::vector<float> along_1 = unit_vector(1024, 1);
    insert_vector(*connection, "vec_chunks_1024", 1, along_0);
    insert_vector(*connection, "vec_chunks_1024", 2, between);
    insert_vector(*connection, "vec_chunks_1024", 3, along_1);

    // A table name cannot be bound as an SQL parameter, so it is joined into the statement text,
    // and goes through the parsed type first.
    auto table = VecTableName::parse("vec_chunks_1024").value();
    auto query = connection->prepare("SELECT chunk_id, distance FROM " + table.quoted()
                                     + " WHERE embedding MATCH ?1 ORDER BY distance LIMIT ?2");
    ASSERT_TRUE(query) << query.error().message();
    // The probe (1, 0.1) leans slightly towards axis 1, which gives three distinct distances:
    // about 0.005 to chunk 1, 0.226 to chunk 2 and 0.900 to chunk 3.
    std::vector<float> probe = unit_vector(1024, 0);
    probe[1] = 0.1F;
    ASSERT_TRUE(query->bind_floats(1, probe));
    ASSERT_TRUE(query->bind(2, 3));
    std::vector<std::int64_t> order;
    std::vector<double> distances;
    while (query->step().value()) {
        order.push_back(query->get<std::int64_t>(0).value());
        distances.push_back(query->get<double>(1).value());
    }
    EXPECT_EQ(order, (std::vector<std::int64_t>{1, 2, 3}));
    // Stops the test here on a wrong count, since the next checks index into the list.
    ASSERT_EQ(distances.size(), 3U);
    EXPECT_LT(distances[0], 0.01) << "cosine distance of nearly the same direction";
    // The dot product with axis 1 is 0.1 and the probe's length is sqrt(1 + 0.01), so the distance
    // is 1 - 0.1 / 1.005, about 0.9005.
    EXPECT_NEAR(distances[2], 1.0 - 0.1 / std::sqrt(1.01), 1e-4);

    // Restricted to the chunks of one document.
    auto within = connection->prepare("SELECT chunk_id FROM vec_chunks_1024 WHERE embedding MATCH ?1 AND k = ?2 "
                                      "AND chunk_id IN (SELECT id FROM chunks WHERE document_id = ?3) ORDER BY distance");
    ASSERT_TRUE(within) << within.error().message();
    ASSERT_TRUE(within->bind_floats(1, along_1));
    ASSERT_TRUE(within->bind(2, 3));
    ASSERT_TRUE(within->bind(3, "doc_000000000001"));
    std::vector<std::int64_t> in_document;
    while (within->step().value())
        in_document.push_back(within->get<std::int64_t>(0).value());
    // Chunk 3 matches the probe exactly but belongs to the other document, so it must not appear.
    // Three neighbours were asked for and two remain: chunk 2 at about 0.29, then chunk 1 at 1.
    EXPECT_EQ(in_document, (std::vector<std::int64_t>{2, 1}));
}

TEST(VecTables, EveryOpenResetsTheActiveTableFromTheDefaultModel)
{
    TempDir dir;
    auto file = dir / "ostrel.db";
    {
        auto db = open_or_die(file);
        ASSERT_TRUE(db);
        auto connection = db->lock();
        ASSERT_TRUE(create_vec_table(*connection, 768));
        // This row marks the table: if the second open recreated it, chunk 5 would be gone.
        insert_vector(*connection, "vec_chunks_1024", 5, unit_vector(1024, 5));
        exec(*connection, "UPDATE settings SET value = 'vec_chunks_768' WHERE key = 'active_vec_table'");
    }
    // The inner block has released the connection and the database by now, so this is a second
    // open of the same file and not a shared handle.
    auto db = open_or_die(file);
    ASSERT_TRUE(db);
    EXPECT_EQ(column(*db, "SELECT value FROM settings WHERE key = 'active_vec_table'"),
              std::vector<std::string>{"vec_chunks_1024"});
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'vec_chunks_768'"), 1)
        << "the other table stays until garbage collection";
    EXPECT_EQ(column(*db, "SELECT chunk_id FROM vec_chunks_1024"), std::vector<std::string>{"5"})
        << "the existing table is kept, not recreated";
}

TEST(VecTables, WithoutADefaultModelTheFallbackLengthIsUsed)
{
    TempDir dir;
    auto file = dir / "ostrel.db";
    {
        auto db = open_or_die(file);
        ASSERT_TRUE(db);
        exec(*db, "UPDATE embedding_models SET is_default = 0");
    }
    auto db = open_or_die(file);
    ASSERT_TRUE(db);
    EXPECT_EQ(column(*db, "SELECT value FROM settings WHERE key = 'active_vec_table'"),
              std::vector<std::string>{"vec_chunks_768"});
    // The fallback table must exist as well, not just be named in the setting.
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'vec_chunks_768'"), 1);
}

} // namespace
} // namespace ostrel::testing
