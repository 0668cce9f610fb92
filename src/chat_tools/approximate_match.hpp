#pragma once

// The edit-distance searches behind the approximate step of text matching and the nearest match,
// over texts decoded to characters. Two engines give the same answers:
// - Naive compares every window with the pattern in full (W² cells each); it is the plain
//   definition, kept as the reference for tests and benchmarks.
// - Fast skips windows whose character counts alone rule them out (for strings of equal length
//   the distance is at least half the L1 difference of their character histograms, kept in O(1)
//   per window shift) and computes the rest in a band of the diagonal that stops once a row
//   exceeds the bound. It gives up, answering none, past kApproximateCellBudget cells or for a
//   pattern above kMaxApproximatePatternChars characters.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::chat_tools {

enum class DistanceEngine : std::uint8_t { Naive, Fast };

// A text as characters and the byte offset of each (one more entry: the text's length).
struct CharText {
    std::vector<char32_t> chars;
    std::vector<std::size_t> offsets;

    static CharText decode(std::string_view text);
};

// ⌊15·W/100⌋: the most edits for which 1 − d/W ≥ 0.85 holds in double precision.
std::size_t approximate_edit_bound(std::size_t pattern_chars);

// The index of the leftmost window of pattern.size() characters within the edit bound.
std::optional<std::size_t> first_close_window(std::span<const char32_t> text, std::span<const char32_t> pattern,
                                              DistanceEngine engine);

struct WindowDistance {
    std::size_t start = 0;
    std::size_t distance = 0;
};

// The leftmost window with the smallest distance, when that distance is below W/2 (similarity
// above 0.5).
std::optional<WindowDistance> nearest_window(std::span<const char32_t> text, std::span<const char32_t> pattern,
                                             DistanceEngine engine);

// 1 − d / W in double precision.
double similarity(std::size_t distance, std::size_t length);

} // namespace ostrel::chat_tools
