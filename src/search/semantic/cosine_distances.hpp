#pragma once

// sqlite-vec's cosine distance, computed for many stored vectors against one query: bit for bit the
// value sqlite-vec computes for each pair, several vectors at a time.
//
// sqlite-vec adds the products of each sum one after another in single precision (dot product,
// the vector's squared length, the query's squared length) and forms 1 - dot / (|v| |q|) in double.
// Float addition is not associative, so any other order of the additions (a vectorised sum of
// one vector's components) changes the last bits, and with them the order of near ties. Here the
// additions of each vector keep that order: the vectors sit side by side in the lanes of a
// vector register, lane k holding vector k's running sums, so one instruction does the next
// addition of four vectors at once. The file is compiled without contracting a product and a sum
// into one fused instruction (-ffp-contract=off), which would round once instead of twice.

#include <cstddef>
#include <span>
#include <vector>

namespace ostrel::search {

// One query, prepared once for all the vectors it is compared with: its squared length (summed in
// sqlite-vec's order, which gives the same value for every pair) and each component repeated four
// times, as the lanes read it.
class CosineQuery {
public:
    explicit CosineQuery(std::span<const float> query);

    std::size_t width() const { return m_width; }

    // The distances of `vectors` (each the bytes of `width()` floats, in any alignment) to the
    // query, into `distances` (as many). A zero vector's distance, or every distance of a zero
    // query, is NaN.
    void distances(std::span<const std::byte* const> vectors, std::span<float> distances) const;

private:
    std::size_t m_width = 0;
    double m_length = 0;
    std::vector<float> m_repeated_components; // each component four times
};

} // namespace ostrel::search
