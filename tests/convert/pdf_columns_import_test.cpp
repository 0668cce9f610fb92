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

// `count` lines of `per_line` words named by `prefix` and a running number ("l001 l002 ..."), so
// that where each word went shows in the output. Each line goes on with the one before it, as the
// wrapped lines of running text do (they begin in lower case).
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

// Right-to-left text as a layout engine draws it: its letters left to right in the order they are
// displayed (the last first).
std::string displayed(const std::string& text)
{
    std::u32string points;
    utf8::append_code_points(text, points);
    std::reverse(points.begin(), points.end());
    std::string out;
    for (const char32_t c : points)
        utf8::append(out, c);
    return out;
}

// A run of lines from (x, y) down, `leading` apart.
void add_lines(PdfPageSpec& page, const std::vector<std::string>& lines, double x, double y, double size, double leading)
{
    for (const std::string& line : lines) {
        page.texts.push_back(PdfTextRun{x, y, size, line});
        y += leading;
    }
}

// Each of `texts` (empty ones passed over) is found in `content` after the one before it.
void expect_in_order(const std::string& content, const std::vector<std::string>& texts, const char* name)
{
    std::size_t at = 0;
    for (const std::string& text : texts) {
        if (text.empty())
            continue;
        const std::size_t found = content.find(text, at);
        ASSERT_NE(found, std::string::npos) << name << ": " << text << " after byte " << at << "\n" << content;
        at = found + text.size();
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
    add_lines(article, numbered_lines("l", 40, 7), 54, 110, 10, 12);
    add_lines(article, numbered_lines("r", 40, 7), 306, 110, 10, 12);
    article.texts.push_back(
        PdfTextRun{54, 620, 10, "Figure 1: the stations of the lowland and of the upland, read every morning of the year."});

    // A slide with two text boxes side by side, their lines on baselines of their own.
    PdfPageSpec slide;
    slide.width = 720;
    slide.height = 540;
    slide.texts.push_back(PdfTextRun{40, 60, 32, "Two boxes side by side"});
    add_lines(slide, numbered_lines("a", 9, 5), 40, 140, 18, 28);
    add_lines(slide, numbered_lines("b", 9, 5), 380, 154, 18, 28);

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
        {"a two-column article", article, "l001", "l280", "r001", "r280", "Rain gauges", "Figure 1"},
        {"a slide with two text boxes", slide, "a001", "a045", "b001", "b045", "Two boxes", ""},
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
        expect_in_order(content,
                        {item.before, item.first_column, item.first_column_end, item.second_column,
                         item.second_column_end, item.after},
                        item.name);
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
    add_lines(listing, numbered_lines("c", 20, 4), 72, 100, 10, 12);
    add_lines(listing, {"note one of the listing here", "note two of the listing here"}, 330, 160, 10, 12);

    struct Case {
        const char* name;
        PdfPageSpec page;
        std::vector<std::string> in_order;
    };
    const Case cases[] = {
        {"a table", table, {"station 1 rain 3", "station 2 rain 6", "station 10 rain 30"}},
        {"a listing with notes", listing, {"c021", "note one", "c025", "note two", "c029", "c080"}},
    };
    int index = 0;
    for (const Case& item : cases) {
        const fs::path pdf = write({item.page}, "one-column-" + std::to_string(index++) + ".pdf");
        const std::string content = ok("convert_for_import", {{"path", pdf.string()}})["content"].get<std::string>();
        expect_in_order(content, item.in_order, item.name);
    }
}

// Blocks that stand apart side by side are read one after the other however short they are, the
// left one first (the right one on a page read from right to left): two text boxes of a slide,
// their lines on baselines of their own, and a section of three columns of four-line paragraphs.
// A text box drawn over a table cell is a line of its own after the cell's row, not merged with
// the cell's text letter by letter.
TEST_F(PdfColumnsImportTest, ShortBlocksSideBySideAreReadOneAfterTheOther)
{
    PdfPageSpec slide;
    slide.width = 720;
    slide.height = 540;
    slide.texts.push_back(PdfTextRun{40, 60, 32, "Two crews"});
    add_lines(slide, {"The lowland crew read", "sixteen gauges a day", "and cleaned the funnels", "after every storm."}, 40,
              140, 18, 22);
    add_lines(slide, {"The upland crew kept", "nine gauges on the hill", "through a winter of frost."}, 400, 148, 18, 22);

    PdfPageSpec section;
    section.texts.push_back(PdfTextRun{54, 80, 10, "Each crew wrote a short note at the end of the season, one to a column."});
    add_lines(section, {"The first crew read the", "lowland gauges every day", "and found the funnels full", "of leaves after storms."},
              54, 110, 10, 12);
    add_lines(section, {"The second crew kept the", "upland gauges and wrote", "that the buckets froze on", "nine nights of the winter."},
              234, 110, 10, 12);
    add_lines(section, {"The third crew moved the", "orchard gauge ten metres", "away from the trees that", "kept the rain off it."},
              414, 110, 10, 12);
    section.texts.push_back(PdfTextRun{54, 170, 10, "The notes were read aloud at the meeting of the crews."});

    const std::string right_words = "\u05D9\u05DE\u05D9\u05DF \u05E9\u05DC \u05D4\u05E2\u05DE\u05D5\u05D3"; // ימין של העמוד
    const std::string left_words = "\u05E9\u05DE\u05D0\u05DC \u05E9\u05DC \u05D4\u05E2\u05DE\u05D5\u05D3"; // שמאל של העמוד
    PdfPageSpec hebrew;
    add_lines(hebrew, std::vector<std::string>(3, displayed(left_words)), 72, 100, 12, 16);
    add_lines(hebrew, std::vector<std::string>(3, displayed(right_words)), 330, 106, 12, 16);

    PdfPageSpec boxed;
    boxed.texts = {PdfTextRun{72, 100, 12, "Station"}, PdfTextRun{230, 100, 12, "Deepest reading"},
                   PdfTextRun{380, 100, 12, "Day"}, PdfTextRun{72, 120, 12, "Lowland station"},
                   PdfTextRun{230, 120, 12, "Deepest q1"}, PdfTextRun{380, 120, 12, "March 12"},
                   PdfTextRun{72, 140, 12, "Upland station"}, PdfTextRun{230, 140, 12, "Deepest q3"},
                   PdfTextRun{380, 140, 12, "April 2"},
                   // The box, drawn last, over the right of the cell "Deepest q1".
                   PdfTextRun{268, 120, 12, "Cell box"}};

    struct Case {
        const char* name;
        PdfPageSpec page;
        std::vector<std::string> in_order;
    };
    const Case cases[] = {
        {"two text boxes of a slide", slide,
         {"Two crews", "The lowland crew read", "after every storm.", "The upland crew kept", "through a winter of frost."}},
        {"a section of three columns", section,
         {"one to a column.", "The first crew read the lowland gauges every day and found the funnels full of leaves",
          "The second crew kept the upland gauges and wrote that the buckets froze on nine nights",
          "The third crew moved the orchard gauge ten metres away from the trees that kept the rain off it.",
          "The notes were read aloud"}},
        {"two boxes on a page read from right to left", hebrew,
         {right_words, right_words, right_words, left_words, left_words, left_words}},
        {"a text box over a table cell", boxed,
         {"Station Deepest reading Day  \nLowland station Deepest q1 March 12  \nCell box  \nUpland station Deepest q3 April 2"}},
    };
    int index = 0;
    for (const Case& item : cases) {
        const fs::path pdf = write({item.page}, "blocks-" + std::to_string(index++) + ".pdf");
        const std::string content = ok("convert_for_import", {{"path", pdf.string()}})["content"].get<std::string>();
        expect_in_order(content, item.in_order, item.name);
    }
}

// On a page read from right to left the right column comes first.
TEST_F(PdfColumnsImportTest, ARightToLeftPageReadsItsRightColumnFirst)
{
    const std::string right_word = "\u05D9\u05DE\u05D9\u05DF"; // ימין
    const std::string left_word = "\u05E9\u05DE\u05D0\u05DC";  // שמאל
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
