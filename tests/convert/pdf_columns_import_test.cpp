// PDF import of pages set in columns, through the dispatcher, on PDFs the tests write: each column
// is read on its own, the left one first (the right one first on a page read from right to left),
// and the parts across both columns (a title above, a caption below) stay where they are. The
// words come in the order pdftotext reads them (scripts/setup installs it for the tests).

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert_fixture.hpp"
#include "pdf_fixture.hpp"
#include "pdf_reading_words.hpp"
#include "util/utf8.hpp"

namespace ostrel::convert {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::PdfPageSpec;
using testing::PdfTextRun;

// `count` lines of `per_line` words named by `prefix` and a running number ("L001 L002 ..."), so
// that where each word went shows in the output.
std::vector<std::string> numbered_lines(const std::string& prefix, int count, int per_line)
{
    std::vector<std::string> lines;
    int number = 1;
    for (int line = 0; line < count; ++line) {
        std::string text;
        for (int word = 0; word < per_line; ++word, ++number) {
            const std::string digits = std::to_string(number);
            text += (word == 0 ? "" : " ") + prefix + std::string(3 - std::min<std::size_t>(3, digits.size()), '0') + digits;
        }
        lines.push_back(text);
    }
    return lines;
}

// A run of lines from (x, y) down, `leading` apart.
void add_lines(PdfPageSpec& page, const std::vector<std::string>& lines, double x, double y, double size, double leading)
{
    for (const std::string& line : lines) {
        page.texts.push_back(PdfTextRun{x, y, size, line});
        y += leading;
    }
}

class PdfColumnsImportTest : public testing::ConvertTest {
protected:
    fs::path write(const std::vector<PdfPageSpec>& pages, const std::string& name)
    {
        const fs::path path = outside() / name;
        testing::write_cairo_pdf(path, pages);
        return path;
    }
};

TEST_F(PdfColumnsImportTest, EachColumnIsReadOnItsOwnWithTheFullWidthPartsInPlace)
{
    // A two-column article: a title across the page, two columns of 40 lines on the same
    // baselines with a gutter of two font sizes, and a caption across both columns below them.
    PdfPageSpec article;
    article.texts.push_back(PdfTextRun{150, 72, 16, "Rain gauges of the lowland stations"});
    add_lines(article, numbered_lines("L", 40, 7), 54, 110, 10, 12);
    add_lines(article, numbered_lines("R", 40, 7), 306, 110, 10, 12);
    article.texts.push_back(
        PdfTextRun{54, 620, 10, "Figure 1: the stations of the lowland and of the upland, read every morning of the year."});

    // A slide with two text boxes side by side, their lines on baselines of their own.
    PdfPageSpec slide;
    slide.width = 720;
    slide.height = 540;
    slide.texts.push_back(PdfTextRun{40, 60, 32, "Two boxes side by side"});
    add_lines(slide, numbered_lines("A", 9, 5), 40, 140, 18, 28);
    add_lines(slide, numbered_lines("B", 9, 5), 380, 154, 18, 28);

    struct Case {
        const char* name;
        PdfPageSpec page;
        std::string first_column; // the first and last words of each column, in the order read
        std::string first_column_end;
        std::string second_column;
        std::string second_column_end;
        std::string before; // the full-width parts around them
        std::string after;
    };
    const Case cases[] = {
        {"a two-column article", article, "L001", "L280", "R001", "R280", "Rain gauges", "Figure 1"},
        {"a slide with two text boxes", slide, "A001", "A045", "B001", "B045", "Two boxes", ""},
    };
    int index = 0;
    for (const Case& item : cases) {
        const fs::path pdf = write({item.page}, "columns-" + std::to_string(index++) + ".pdf");
        const json preview = ok("convert_for_import", {{"path", pdf.string()}});
        const std::string content = preview["content"].get<std::string>();
        const auto peer = testing::reading_words(testing::pdftotext_reading(pdf));
        const auto ours = testing::reading_words(content);
        EXPECT_EQ(testing::word_recall(peer, ours), 1.0) << item.name << "\n" << content;
        EXPECT_GE(testing::words_in_order(peer, ours), 0.95) << item.name << "\n" << content;
        // The columns one after the other, between the parts across the page.
        const std::vector<std::string> in_order = {item.before,        item.first_column, item.first_column_end,
                                                   item.second_column, item.second_column_end, item.after};
        std::size_t at = 0;
        for (const std::string& text : in_order) {
            if (text.empty())
                continue;
            const std::size_t found = content.find(text, at);
            ASSERT_NE(found, std::string::npos) << item.name << ": " << text << " after byte " << at << "\n" << content;
            at = found + text.size();
        }
    }
}

// Lines that only look like two columns are read row by row, as on any page of one column: the
// rows of a table (a word or two in each cell) and a listing with a few notes set far to its right.
TEST_F(PdfColumnsImportTest, ATableOrAFewLinesSetApartAreNoColumns)
{
    PdfPageSpec table;
    std::vector<std::string> left;
    std::vector<std::string> right;
    for (int row = 1; row <= 10; ++row) {
        left.push_back("station " + std::to_string(row));
        right.push_back("rain " + std::to_string(row * 3));
    }
    add_lines(table, left, 72, 100, 10, 12);
    add_lines(table, right, 300, 100, 10, 12);

    PdfPageSpec listing;
    add_lines(listing, numbered_lines("C", 20, 4), 72, 100, 10, 12);
    add_lines(listing, {"note one of the listing here", "note two of the listing here"}, 330, 160, 10, 12);

    struct Case {
        const char* name;
        PdfPageSpec page;
        std::vector<std::string> in_order;
    };
    const Case cases[] = {
        {"a table", table, {"station 1 rain 3", "station 2 rain 6", "station 10 rain 30"}},
        {"a listing with notes", listing, {"C021", "note one", "C025", "note two", "C029", "C080"}},
    };
    int index = 0;
    for (const Case& item : cases) {
        const fs::path pdf = write({item.page}, "one-column-" + std::to_string(index++) + ".pdf");
        const std::string content = ok("convert_for_import", {{"path", pdf.string()}})["content"].get<std::string>();
        std::size_t at = 0;
        for (const std::string& text : item.in_order) {
            const std::size_t found = content.find(text, at);
            ASSERT_NE(found, std::string::npos) << item.name << ": " << text << " after byte " << at << "\n" << content;
            at = found + text.size();
        }
    }
}

// On a page read from right to left the right column comes first. The Hebrew is drawn as a layout
// engine places it, its letters left to right in the order they are displayed (the last first).
TEST_F(PdfColumnsImportTest, ARightToLeftPageReadsItsRightColumnFirst)
{
    const std::string right_word = "\u05D9\u05DE\u05D9\u05DF"; // ימין
    const std::string left_word = "\u05E9\u05DE\u05D0\u05DC";  // שמאל
    const auto displayed = [](const std::string& word) {
        std::u32string points;
        utf8::append_code_points(word, points);
        std::reverse(points.begin(), points.end());
        std::string out;
        for (const char32_t c : points)
            utf8::append(out, c);
        return out;
    };
    const auto column = [&](const std::string& word) {
        std::string line;
        for (int i = 0; i < 6; ++i)
            line += (i == 0 ? "" : " ") + displayed(word);
        return std::vector<std::string>(20, line);
    };
    PdfPageSpec page;
    add_lines(page, column(left_word), 54, 110, 10, 12);
    add_lines(page, column(right_word), 330, 110, 10, 12);
    const json preview = ok("convert_for_import", {{"path", write({page}, "right-to-left-columns.pdf").string()}});
    const std::string content = preview["content"].get<std::string>();
    const auto words = testing::reading_words(content);
    ASSERT_EQ(words.size(), 240u) << content;
    EXPECT_EQ(std::count(words.begin(), words.begin() + 120, right_word), 120) << content;
    EXPECT_EQ(std::count(words.begin() + 120, words.end(), left_word), 120) << content;
}

} // namespace
} // namespace ostrel::convert
