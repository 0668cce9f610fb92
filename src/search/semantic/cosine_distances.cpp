#include "search/semantic/cosine_distances.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace ostrel::search {

namespace {

// Four floats in the lanes of one register (GCC's and Clang's vector extension: SSE on x86-64).
using Lanes = float __attribute__((vector_size(16)));

Lanes load_lanes(const void* at)
{
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof(lanes));
    return lanes;
}

float load_float(const std::byte* vector, std::size_t component)
{
    float value = 0;
    std::memcpy(&value, vector + component * sizeof(float), sizeof(value));
    return value;
}

// The running sums of four vectors, vector k in lane k.
struct FourSums {
    Lanes dot{};
    Lanes length{};
};

// Components `first` to `first + 3` of four vectors added to their sums, component by component:
// the four rows read (a vector's four components each) turned into four columns (one component
// of the four vectors each), so that each column is one addition to every lane.
void add_four_components(const std::byte* const* vectors, std::size_t first, const float* repeated_query,
                         FourSums& sums)
{
    const std::size_t offset = first * sizeof(float);
    const Lanes row0 = load_lanes(vectors[0] + offset);
    const Lanes row1 = load_lanes(vectors[1] + offset);
    const Lanes row2 = load_lanes(vectors[2] + offset);
    const Lanes row3 = load_lanes(vectors[3] + offset);
    const Lanes low01 = __builtin_shufflevector(row0, row1, 0, 4, 1, 5);
    const Lanes high01 = __builtin_shufflevector(row0, row1, 2, 6, 3, 7);
    const Lanes low23 = __builtin_shufflevector(row2, row3, 0, 4, 1, 5);
    const Lanes high23 = __builtin_shufflevector(row2, row3, 2, 6, 3, 7);
    const std::array<Lanes, 4> columns = {
        __builtin_shufflevector(low01, low23, 0, 1, 4, 5), __builtin_shufflevector(low01, low23, 2, 3, 6, 7),
        __builtin_shufflevector(high01, high23, 0, 1, 4, 5), __builtin_shufflevector(high01, high23, 2, 3, 6, 7)};
    for (std::size_t column = 0; column < 4; ++column) {
        sums.dot += columns[column] * load_lanes(repeated_query + (first + column) * 4);
        sums.length += columns[column] * columns[column];
    }
}

// The last components (fewer than four), one at a time.
void add_one_component(const std::byte* const* vectors, std::size_t component, const float* repeated_query,
                       FourSums& sums)
{
    const Lanes column = {load_float(vectors[0], component), load_float(vectors[1], component),
                          load_float(vectors[2], component), load_float(vectors[3], component)};
    sums.dot += column * load_lanes(repeated_query + component * 4);
    sums.length += column * column;
}

float distance_of(float dot, float length, double query_length)
{
    return static_cast<float>(1.0 - (static_cast<double>(dot) / (std::sqrt(static_cast<double>(length)) * query_length)));
}

} // namespace

CosineQuery::CosineQuery(std::span<const float> query)
    : m_width(query.size())
    , m_repeated_components(query.size() * 4)
{
    float squared_length = 0;
    for (std::size_t component = 0; component < m_width; ++component) {
        squared_length += query[component] * query[component];
        std::fill_n(m_repeated_components.begin() + static_cast<std::ptrdiff_t>(component * 4), 4, query[component]);
    }
    m_length = std::sqrt(static_cast<double>(squared_length));
}

void CosineQuery::distances(std::span<const std::byte* const> vectors, std::span<float> distances) const
{
    // Eight vectors at a time (two registers of four: enough additions in flight to keep the
    // adders busy); the last group is filled up with the first vector, whose results are dropped.
    constexpr std::size_t kGroup = 8;
    const std::size_t whole_fours = m_width - m_width % 4;
    for (std::size_t first = 0; first < vectors.size(); first += kGroup) {
        std::array<const std::byte*, kGroup> group;
        for (std::size_t lane = 0; lane < kGroup; ++lane)
            group[lane] = vectors[first + lane < vectors.size() ? first + lane : 0];
        FourSums low;
        FourSums high;
        for (std::size_t component = 0; component < whole_fours; component += 4) {
            add_four_components(group.data(), component, m_repeated_components.data(), low);
            add_four_components(group.data() + 4, component, m_repeated_components.data(), high);
        }
        for (std::size_t component = whole_fours; component < m_width; ++component) {
            add_one_component(group.data(), component, m_repeated_components.data(), low);
            add_one_component(group.data() + 4, component, m_repeated_components.data(), high);
        }
        const std::size_t filled = std::min(kGroup, vectors.size() - first);
        for (std::size_t lane = 0; lane < filled; ++lane) {
            const FourSums& sums = lane < 4 ? low : high;
            distances[first + lane] = distance_of(sums.dot[lane % 4], sums.length[lane % 4], m_length);
        }
    }
}

} // namespace ostrel::search
