// The fast edit-distance engine against the plain definition, on random texts over small
// alphabets (where close windows are common) with Latin and Polish letters.

#include <random>

#include <gtest/gtest.h>

#include "chat_tools/approximate_match.hpp"

namespace ostrel::chat_tools {
namespace {

// The alphabet must not be empty: the distribution includes both its ends, and size minus one
// would wrap around.
std::vector<char32_t> random_text(std::mt19937& random, std::size_t length, std::span<const char32_t> alphabet)
{
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::vector<char32_t> text(length);
    for (auto& character : text)
        character = alphabet[pick(random)];
    return text;
}

// A pattern cut from the text with a few random edits, so that close windows exist.
std::vector<char32_t> mutated_slice(std::mt19937& random, const std::vector<char32_t>& text, std::size_t width,
                                    std::span<const char32_t> alphabet)
{
    // Needs a width no greater than the text, or the subtraction wraps; at equal lengths the only
    // start is 0.
    std::uniform_int_distribution<std::size_t> start(0, text.size() - width);
    const auto first = text.begin() + static_cast<std::ptrdiff_t>(start(random));
    std::vector<char32_t> pattern(first, first + static_cast<std::ptrdiff_t>(width));
    // For width 8 this gives 0 to 3 edits. They only substitute letters, so the width is kept, and
    // an edit may change nothing by drawing the same letter.
    std::uniform_int_distribution<std::size_t> edits(0, width / 4 + 1);
    std::uniform_int_distribution<std::size_t> where(0, width - 1);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    for (std::size_t edit = edits(random); edit > 0; --edit)
        pattern[where(random)] = alphabet[letter(random)];
    return pattern;
}

TEST(ApproximateMatch, FastEngineAgreesWithThePlainDefinition)
{
    const std::vector<char32_t> alphabets[] = {
        {U'a', U'b'},
        {U'a', U'b', U'c', U' '},
        {U'z', U'a', U'\u017C', U'\u00F3', U'\u0142', U'\u0107', U' ', U'k', U'o'},
    };
    // A fixed seed, so a failing round number can be reproduced with the same standard library.
    std::mt19937 random(20261215);
    std::size_t close_found = 0;
    std::size_t nearest_found = 0;
    for (int round = 0; round < 3000; ++round) {
        const auto& alphabet = alphabets[round % 3];
        const std::size_t length = 1 + random() % 60;
        const auto text = random_text(random, length, alphabet);
        // Between 1 and the smaller of 30 and the text's length, which keeps mutated_slice within
        // its precondition.
        const std::size_t width = 1 + random() % std::min<std::size_t>(length, 30);
        // Parity picks the kind of pattern and the remainder by 3 the alphabet, so six rounds
        // cover each combination.
        const auto pattern = round % 2 == 0 ? mutated_slice(random, text, width, alphabet)
                                            : random_text(random, width, alphabet);

        const auto naive_close = first_close_window(text, pattern, DistanceEngine::Naive);
        ASSERT_EQ(first_close_window(text, pattern, DistanceEngine::Fast), naive_close) << "round " << round;
        close_found += naive_close.has_value();

        const auto naive_nearest = nearest_window(text, pattern, DistanceEngine::Naive);
        const auto fast_nearest = nearest_window(text, pattern, DistanceEngine::Fast);
        // Must be an ASSERT: the lines below dereference the fast result knowing only that the
        // naive one exists.
        ASSERT_EQ(fast_nearest.has_value(), naive_nearest.has_value()) << "round " << round;
        if (naive_nearest) {
            ++nearest_found;
            EXPECT_EQ(fast_nearest->start, naive_nearest->start) << "round " << round;
            EXPECT_EQ(fast_nearest->distance, naive_nearest->distance) << "round " << round;
        }
    }
    // The rounds must exercise both outcomes, or the agreement proves little.
    EXPECT_GT(close_found, 300u);
    EXPECT_GT(nearest_found, 1000u);
}

// Checks both sides of the bound: that many edits still reach 0.85 and one more falls below, so a
// bound off by one in either direction fails.
TEST(ApproximateMatch, EditBoundIsTheSimilarityThreshold)
{
    for (std::size_t width = 1; width <= 5000; ++width) {
        const std::size_t bound = approximate_edit_bound(width);
        ASSERT_GE(similarity(bound, width), 0.85) << width;
        ASSERT_LT(similarity(bound + 1, width), 0.85) << width;
    }
}

} // namespace
} // namespace ostrel::chat_tools
