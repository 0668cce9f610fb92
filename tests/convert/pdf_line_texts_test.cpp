#include "convert/pdf/pdf_line_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ostrel::convert {
namespace {

// Every kept text stays where it was given, whole, across the blocks it fills, beside lines too
// long for a shared block, and after the store has been moved twice.
TEST(PdfLineTexts, KeptTextsStayWhereTheyAre)
{
    PdfLineTexts texts;
    std::vector<std::string> originals;
    std::vector<std::string_view> kept;
    for (int line = 0; line < 60'000; ++line) {
        // Some 3 MB in lines of 1 to 97 bytes, and now and then one of 300 kB or an empty one.
        std::string text = line % 20'000 == 7 ? std::string(300'000, 'x')
                           : line % 1'000 == 3 ? std::string()
                                               : std::string(static_cast<std::size_t>(1 + line % 97), 'a' + line % 26);
        kept.push_back(texts.keep(text));
        originals.push_back(std::move(text));
    }
    PdfLineTexts moved(std::move(texts));
    PdfLineTexts assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.keep("after the moves"), "after the moves");
    EXPECT_EQ(texts.keep("in the emptied store"), "in the emptied store");
    ASSERT_EQ(kept.size(), originals.size());
    for (std::size_t line_idx = 0; line_idx < kept.size(); ++line_idx)
        ASSERT_EQ(kept[line_idx], originals[line_idx]) << "line " << line_idx;
}

} // namespace
} // namespace ostrel::convert
