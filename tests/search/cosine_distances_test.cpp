// The vector scan's distances against sqlite-vec's own `vec_distance_cosine` on a real connection,
// bit for bit: widths the groups of four components divide and widths they do not, groups of
// vectors the groups of eight divide and groups they do not, components of mixed signs and
// magnitudes (where the order of the additions shows in the last bits), vectors read at an
// address that is not a float's alignment, zero vectors and a zero query.

#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/database.hpp"
#include "search/semantic/cosine_distances.hpp"
#include "support/database_probe.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::search {
namespace {

// sqlite-vec's distance of two vectors, NaN where it answers NULL (a zero vector).
float sqlite_vec_distance(Database& database, const std::vector<float>& vector, const std::vector<float>& query)
{
    auto connection = database.lock();
    auto statement = connection->prepare("SELECT vec_distance_cosine(?1, ?2)");
    EXPECT_TRUE(statement) << statement.error().message();
    EXPECT_TRUE(statement->bind_floats(1, vector) && statement->bind_floats(2, query));
    auto row = statement->step();
    EXPECT_TRUE(row && *row);
    auto distance = statement->get<std::optional<double>>(0);
    EXPECT_TRUE(distance);
    if (!distance || !*distance)
        return std::nanf("");
    return static_cast<float>(**distance);
}

TEST(CosineDistances, AreSqliteVecsBitForBit)
{
    testing::require_vector_extension();
    testing::TempDir home;
    auto database = testing::open_or_die(home / "ostrel.db");
    std::mt19937 random(5);
    std::normal_distribution<float> normal;
    std::uniform_int_distribution<int> exponent(-8, 8);
    const auto random_vector = [&](std::size_t width) {
        std::vector<float> vector(width);
        for (float& value : vector)
            value = std::ldexp(normal(random), exponent(random));
        return vector;
    };
    struct Case {
        std::size_t width;
        std::size_t vectors;
    };
    for (const Case& each : {Case{1, 3}, Case{3, 9}, Case{4, 8}, Case{11, 17}, Case{64, 5}, Case{1024, 21}}) {
        SCOPED_TRACE("width " + std::to_string(each.width) + ", " + std::to_string(each.vectors) + " vectors");
        std::vector<std::vector<float>> vectors;
        for (std::size_t vector_idx = 0; vector_idx < each.vectors; ++vector_idx)
            vectors.push_back(vector_idx == 2 ? std::vector<float>(each.width, 0.0F) : random_vector(each.width));
        // The vectors' bytes one after another from an odd address, as a blob may hold them.
        std::vector<std::byte> stored(1 + each.vectors * each.width * sizeof(float));
        std::vector<const std::byte*> read_from;
        for (std::size_t vector_idx = 0; vector_idx < each.vectors; ++vector_idx) {
            std::byte* at = stored.data() + 1 + vector_idx * each.width * sizeof(float);
            std::memcpy(at, vectors[vector_idx].data(), each.width * sizeof(float));
            read_from.push_back(at);
        }
        for (const std::vector<float>& query : {random_vector(each.width), std::vector<float>(each.width, 0.0F)}) {
            const CosineQuery cosine(query);
            std::vector<float> distances(each.vectors);
            cosine.distances(read_from, distances);
            for (std::size_t vector_idx = 0; vector_idx < each.vectors; ++vector_idx) {
                const float expected = sqlite_vec_distance(*database, vectors[vector_idx], query);
                if (std::isnan(expected)) {
                    EXPECT_TRUE(std::isnan(distances[vector_idx])) << "vector " << vector_idx;
                } else {
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(distances[vector_idx]), std::bit_cast<std::uint32_t>(expected))
                        << "vector " << vector_idx << ": " << distances[vector_idx] << " against " << expected;
                }
            }
        }
    }
}

} // namespace
} // namespace ostrel::search
