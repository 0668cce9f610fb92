// PDF import through the dispatcher on PDFs the tests write: headings from font size, wrapped
// lines joined on a wide column and kept on a narrow one, line-end hyphens, lines of a table of
// contents and numbered or labelled lines kept apart, bullets as list items, table rows and
// compounds' hyphens kept, right-to-left text in reading order, accents drawn over their letters
// joined to them, the refusals (a damaged file, the cancel flag), and one conversion at a time. A wide
// paragraph's lines here are 57 to 60 characters of monospaced text, so they end where the joining
// rule expects a wrapped line to end.

#include <cstdlib>
#include <filesystem>
#include <future>

#include <gtest/gtest.h>

#include "convert/dispatch/dispatch.hpp"
#include "convert/pdf/pdf_reader.hpp"
#include "convert_fixture.hpp"
#include "pdf_fixture.hpp"
#include "pdf_reading_words.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::convert {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::PdfPageSpec;
using testing::PdfTextRun;
using testing::pdf_lines;

class PdfTextImportTest : public testing::ConvertTest {
protected:
    json import_pdf(const std::vector<PdfPageSpec>& pages, const std::string& name = "doc.pdf")
    {
        const auto path = outside() / name;
        testing::write_cairo_pdf(path, pages);
        return ok("convert_for_import", {{"path", path.string()}});
    }
    // Our own PDF export of `markdown`, written beside the other sources.
    fs::path exported_pdf(const std::string& markdown, const std::string& name)
    {
        const fs::path runtime = home / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const auto exported =
            call("export_to_pdf", {{"content", markdown}, {"title", "t"}, {"includeMetadata", false}});
        ::unsetenv("XDG_RUNTIME_DIR");
        EXPECT_TRUE(exported.ok && exported.value.is_binary()) << exported.value;
        const fs::path path = outside() / name;
        if (exported.ok && exported.value.is_binary()) {
            const auto& bytes = exported.value.get_binary();
            testing::write_bytes(path, std::string(bytes.begin(), bytes.end()));
        }
        return path;
    }
    json import_bytes(const std::string& bytes, const std::string& name = "hand.pdf")
    {
        const auto path = outside() / name;
        testing::write_bytes(path, bytes);
        return ok("convert_for_import", {{"path", path.string()}});
    }
};

TEST_F(PdfTextImportTest, HeadingsComeFromTheFontSizeAgainstTheBodySize)
{
    PdfPageSpec page;
    page.texts = {PdfTextRun{72, 72, 24, "Big Title"}, PdfTextRun{72, 110, 14, "Sub heading"},
                  PdfTextRun{72, 140, 13, "Slightly larger line"}};
    for (const auto& run : pdf_lines({"Body text set in twelve points.", "More body text follows here.",
                                      "And a third line of body text."}, 72, 170))
        page.texts.push_back(run);
    const json preview = import_pdf({page});
    EXPECT_EQ(preview["content"], "## Big Title\n\n### Sub heading\n\nSlightly larger line\nBody text set in twelve "
                                  "points.\nMore body text follows here.\nAnd a third line of body text.");
    EXPECT_EQ(preview["source_format"], "pdf");
    EXPECT_EQ(preview["title"], "doc");
    EXPECT_EQ(preview["warnings"], json::array());
}

TEST_F(PdfTextImportTest, AWrappedParagraphIsJoinedOnAWideColumnAndKeptOnANarrowOne)
{
    PdfPageSpec wide;
    wide.texts = pdf_lines({"The tenant pays the rent on the first working day of every",
                            "month and keeps the flat in good order for the whole term.",
                            "Both parties sign two copies."});
    EXPECT_EQ(import_pdf({wide}, "wide.pdf")["content"],
              "The tenant pays the rent on the first working day of every month and keeps the flat in good order "
              "for the whole term.\nBoth parties sign two copies.");

    PdfPageSpec narrow;
    narrow.texts = pdf_lines({"The tenant pays the rent on", "the first working day of the", "month and keeps the flat."});
    EXPECT_EQ(import_pdf({narrow}, "narrow.pdf")["content"],
              "The tenant pays the rent on\nthe first working day of the\nmonth and keeps the flat.");
}

// A line-end hyphen is taken out only where the joined word is attested: the document writes it
// elsewhere, or the spelling dictionary of its language (scripts/setup installs hunspell's English
// one) knows it; a compound otherwise keeps its hyphen, and a soft hyphen always goes.
TEST_F(PdfTextImportTest, ALineEndHyphenIsRemovedAndTheWordRejoined)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* content;
    };
    const Case cases[] = {
        {"hyphen-minus", {"An exam-", "ple of text."}, "An example of text."},
        {"hyphen", {"An exam\xE2\x80\x90", "ple of text."}, "An example of text."},
        {"soft hyphen", {"An exam\xC2\xAD", "ple of text."}, "An example of text."},
        {"capitalised", {"The text. Exam-", "ples follow."}, "The text. Examples follow."},
        {"a compound written once", {"Each gauge counts tips; the tipping-", "bucket records them."},
         "Each gauge counts tips; the tipping-bucket records them."},
        {"a word nothing attests", {"The zorblat-", "quex value."}, "The zorblat-quex value."},
        {"a soft hyphen in a word nothing attests", {"The zorblat\xC2\xAD", "quex value."}, "The zorblatquex value."},
        {"before a number", {"Stations of type-", "2 gauges."}, "Stations of type-2 gauges."},
        {"inside a compound", {"A self-ref-", "erential and mul-", "ti-paragraph text."},
         "A self-referential and multi-paragraph text."},
        {"after a digit", {"Pages 12-", "13 apply."}, "Pages 12-\n13 apply."},
        {"inside the line", {"A dash - stays", "as it is."}, "A dash - stays\nas it is."},
    };
    for (const Case& item : cases) {
        PdfPageSpec page;
        page.texts = pdf_lines(item.lines);
        EXPECT_EQ(import_pdf({page})["content"], item.content) << item.name;
    }
}

TEST_F(PdfTextImportTest, TableOfContentsAndNumberedLinesAreNeverJoined)
{
    PdfPageSpec page;
    page.texts = pdf_lines({"The parties agree on the terms that are set out below and in",
                            "1. The tenant pays the rent on the first day of each month",
                            "(a) the landlord keeps the whole building insured against",
                            "art. 5 applies to every payment that is made under this deed",
                            "\xC2\xA7 3 the deposit is returned within thirty days after the end",
                            "IV. the notice period is three months for both parties and",
                            "12 apples are delivered to the tenant on every single day of",
                            "Introduction ............................................ 5",
                            "Scope and definitions of the terms used ................. 7"});
    EXPECT_EQ(import_pdf({page})["content"],
              "The parties agree on the terms that are set out below and in\n"
              "1\\. The tenant pays the rent on the first day of each month\n"
              "(a) the landlord keeps the whole building insured against\n"
              "art. 5 applies to every payment that is made under this deed\n"
              "\xC2\xA7 3 the deposit is returned within thirty days after the end\n"
              "IV. the notice period is three months for both parties and "
              "12 apples are delivered to the tenant on every single day of\n\n"
              "Introduction ............................................ 5  \n"
              "Scope and definitions of the terms used ................. 7");
}

// Lines a PDF lays out for the eye: bullets become list items (deeper ones by their position),
// the rows of a table keep their breaks, and a compound broken after its own hyphen keeps it.
TEST_F(PdfTextImportTest, ListsTablesAndCompoundsComeOutAsTheyRead)
{
    struct Case {
        const char* name;
        std::vector<PdfTextRun> runs;
        const char* content;
    };
    const auto at = [](double x, double y, const char* text) { return PdfTextRun{x, y, 12, text}; };
    const Case cases[] = {
        {"bullets of two depths, then text",
         {at(72, 100, "Gauges in use:"), at(72, 114, "\u2022 Lowland stations"), at(72, 128, "\u2022 Upland stations"),
          at(90, 142, "\u25E6 Riverbank site"), at(90, 156, "\u25E6 Marsh site"), at(72, 170, "\u2022 Coastal stations"),
          at(72, 184, "All gauges are read each morning.")},
         "Gauges in use:\n\n- Lowland stations\n- Upland stations\n  - Riverbank site\n  - Marsh site\n"
         "- Coastal stations\n\nAll gauges are read each morning."},
        {"dashes and stars", {at(72, 100, "- first"), at(72, 114, "* second"), at(72, 128, "\u2013 third"),
                              at(72, 142, "\u25AA fourth")},
         "- first\n- second\n- third\n- fourth"},
        {"an item's text that goes on under it", {at(72, 100, "\u2022 The gauge is read"), at(86.4, 114, "every morning"),
                                                  at(72, 128, "\u2022 Another item"), at(72, 142, "After.")},
         "- The gauge is read\n  every morning\n- Another item\n\nAfter."},
        {"a minus without a blank is text", {at(72, 100, "-5 degrees at night"), at(72, 114, "on the hill")},
         "-5 degrees at night\non the hill"},
        {"the rows of a table",
         pdf_lines({"Rainfall by station:", "Station      Rain      Days", "Lowland      12        4",
                    "Upland       30        9", "After the table."}),
         "Rainfall by station:\n\nStation Rain Days  \nLowland 12 4  \nUpland 30 9\n\nAfter the table."},
        {"a compound the document writes with its hyphen",
         pdf_lines({"Each tipping-bucket gauge", "counts tips; the tipping-", "bucket records them."}),
         "Each tipping-bucket gauge\ncounts tips; the tipping-bucket records them."},
        {"a word the document also writes joined",
         pdf_lines({"A tipping-bucket or tippingbucket", "gauge; the tipping-", "bucket is joined."}),
         "A tipping-bucket or tippingbucket\ngauge; the tippingbucket is joined."},
    };
    for (const Case& item : cases) {
        PdfPageSpec page;
        page.texts = item.runs;
        EXPECT_EQ(import_pdf({page})["content"], item.content) << item.name;
    }
}

// A table's rows stay whole, each on its line, in order, where the table stood among the
// paragraphs: a gap near the middle of the page with three words or more on each side of it is no
// column gutter when the lines on both sides are the cells of one row, and a hyphen at the end of
// a cell's line is not joined across the cells of the next.
TEST_F(PdfTextImportTest, TableRowsStayWholeWhereTheyStood)
{
    const std::vector<std::string> rows = {
        "Lowland station 16 41.0 Flooded twice in March", "Upland station east 9 30.5 Gauge replaced in April",
        "Riverbank site north 12 28.2 Funnel cleaned every week", "Marsh site west 14 52.7 Bucket cracked after frost",
        "Coastal station south 11 19.4 Salt on the rim each day", "Hill station high 7 61.3 Read by the second crew"};
    const auto split = [](const std::string& row) {
        // The cells of a row: the station's name, its days, its rain and the remark.
        std::vector<std::string> words;
        for (std::size_t at = 0; at < row.size();) {
            const std::size_t space = std::min(row.find(' ', at), row.size());
            words.push_back(row.substr(at, space - at));
            at = space + 1;
        }
        std::size_t days = 0;
        while (!std::isdigit(static_cast<unsigned char>(words[days][0])))
            ++days;
        std::string name;
        std::string remark;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (i < days)
                name += (name.empty() ? "" : " ") + words[i];
            else if (i > days + 1)
                remark += (remark.empty() ? "" : " ") + words[i];
        }
        return std::vector<std::string>{name, words[days], words[days + 1], remark};
    };
    // Drawn with our test writer: the cells of each row at their columns' edges.
    const auto drawn_table = [&](std::size_t count) {
        PdfPageSpec page;
        page.texts = pdf_lines({"The totals of the season, station by station, as the crews wrote them down."});
        double y = 128;
        const double columns[] = {72, 252, 300, 372};
        const std::vector<std::string> header = {"Station", "Days", "Rain", "Remarks"};
        for (std::size_t c = 0; c < 4; ++c)
            page.texts.push_back(PdfTextRun{columns[c], y, 12, header[c]});
        for (std::size_t r = 0; r < count; ++r) {
            y += 14;
            const auto cells = split(rows[r % rows.size()]);
            for (std::size_t c = 0; c < 4; ++c)
                page.texts.push_back(PdfTextRun{columns[c], y, 12, cells[c]});
        }
        page.texts.push_back(PdfTextRun{72, y + 28, 12, "The office checked every total."});
        return page;
    };
    struct Case {
        const char* name;
        fs::path pdf;
        std::vector<std::string> lines; // whole lines of the content, in this order
    };
    std::vector<Case> cases;
    {
        const std::string markdown = "# Totals\n\nThe totals of the season, station by station.\n\n"
                                     "| Station | Days | Rain (mm) | Remarks |\n|---|---|---|---|\n"
                                     "| Lowland station | 16 | 41.0 | Flooded twice in March |\n"
                                     "| Upland station east | 9 | 30.5 | Gauge replaced in April |\n\n"
                                     "The office checked every total.";
        cases.push_back({"our own export of a table of two rows", exported_pdf(markdown, "table-export.pdf"),
                         {"The totals of the season, station by station.", "Station Days Rain (mm) Remarks  ",
                          "Lowland station 16 41.0 Flooded twice in March  ", "Upland station east 9 30.5 Gauge replaced in April",
                          "The office checked every total."}});
    }
    for (const std::size_t count : {std::size_t{2}, std::size_t{6}, std::size_t{12}}) {
        const fs::path pdf = outside() / ("table-" + std::to_string(count) + ".pdf");
        testing::write_cairo_pdf(pdf, {drawn_table(count)});
        std::vector<std::string> lines = {"Station Days Rain Remarks  "};
        for (std::size_t r = 0; r < count; ++r)
            lines.push_back(rows[r % rows.size()] + (r + 1 < count ? "  " : ""));
        lines.push_back("The office checked every total.");
        cases.push_back({count == 12 ? "a table of twelve rows" : count == 6 ? "a table of six rows" : "a table of two rows",
                         pdf, lines});
    }
    {
        // Five columns, a cell's words wrapped within it and broken by a hyphen at the end of its line.
        PdfPageSpec page;
        const auto cell = [](double x, double y, const char* text) { return PdfTextRun{x, y, 10, text}; };
        page.texts = {cell(72, 100, "Station"), cell(170, 100, "Crew"), cell(260, 100, "Days"), cell(300, 100, "Rain"),
                      cell(340, 100, "Faults"),
                      cell(72, 112, "Lowland station"), cell(170, 112, "First crew of"), cell(260, 112, "16"),
                      cell(300, 112, "41.0"), cell(340, 112, "Funnel overflowing after thun-"),
                      cell(170, 124, "the lowland"), cell(340, 124, "derstorms"),
                      cell(72, 136, "Hill station"), cell(170, 136, "Sixth crew"), cell(260, 136, "7"), cell(300, 136, "61.3"),
                      cell(340, 136, "None")};
        const fs::path pdf = outside() / "table-hyphen.pdf";
        testing::write_cairo_pdf(pdf, {page});
        cases.push_back({"a cell's line ending in a hyphen", pdf,
                         {"Station Crew Days Rain Faults  ", "Lowland station First crew of 16 41.0 Funnel overflowing after thun-  ",
                          "the lowland derstorms  ", "Hill station Sixth crew 7 61.3 None"}});
    }
    const fs::path corpus = OSTREL_PRODUCER_CORPUS;
    cases.push_back({"LibreOffice's table of six rows", corpus / "station-log.writer.pdf",
                     {"Station Days Rain (mm) Remarks  ", "Lowland station 16 41.0 Flooded twice in March  ",
                      "Marsh site west 14 52.7 Bucket cracked after frost  ", "Hill station high 7 61.3 Read by the second crew",
                      "All six stations were read by the first crew, and the totals were checked at the office."}});
    cases.push_back({"groff's table of four rows", corpus / "gauges.ms.groff.pdf",
                     {"Station Days Rain (mm) Remarks  ", "Lowland station 16 41.0 Flooded twice in March  ",
                      "Marsh site west 14 52.7 Bucket cracked after frost",
                      "The totals were checked by the office at the end of the season."}});
    for (const Case& item : cases) {
        const std::string content = ok("convert_for_import", {{"path", item.pdf.string()}})["content"].get<std::string>();
        std::vector<std::string> lines;
        for (std::size_t at = 0; at <= content.size();) {
            const std::size_t end = std::min(content.find('\n', at), content.size());
            lines.push_back(content.substr(at, end - at));
            at = end + 1;
        }
        auto from = lines.begin();
        for (const std::string& expected : item.lines) {
            const auto found = std::find(from, lines.end(), expected);
            ASSERT_NE(found, lines.end()) << item.name << ": no line \"" << expected << "\" in order\n" << content;
            from = found + 1;
        }
    }
}

// Lines that begin with an item number, two or more in sequence at one indent, are an ordered
// list, nested by indent; items numbered by letters or Roman numerals keep their labels. A lone
// number at the start of a line, or numbers out of sequence, stay text.
TEST_F(PdfTextImportTest, NumberedLinesInSequenceAreAnOrderedList)
{
    struct Case {
        const char* name;
        std::vector<PdfTextRun> runs;
        const char* content;
    };
    const auto at = [](double x, double y, const char* text) { return PdfTextRun{x, y, 12, text}; };
    const Case cases[] = {
        {"numbers with a nested list, then text",
         {at(72, 100, "Steps:"), at(72, 114, "1. Level the gauge base."), at(72, 128, "2. Pour the reference volume:"),
          at(93.6, 142, "1. First pour of 100 ml."), at(93.6, 156, "2. Second pour of 250 ml."),
          at(72, 170, "3. Read the scale."), at(72, 184, "After the list.")},
         "Steps:\n\n1. Level the gauge base.\n2. Pour the reference volume:\n   1. First pour of 100 ml.\n"
         "   2. Second pour of 250 ml.\n3. Read the scale.\n\nAfter the list."},
        {"numbers closed by a parenthesis, and in parentheses",
         {at(72, 100, "1) Open the lid."), at(72, 114, "2) Read the level."), at(72, 142, "(1) Empty the bucket."),
          at(72, 156, "(2) Rinse it.")},
         "1) Open the lid.\n2) Read the level.\n1) Empty the bucket.\n2) Rinse it."},
        {"letters and Roman numerals keep their labels",
         {at(72, 100, "a. Brush the funnel."), at(72, 114, "b. Rinse the bucket."), at(72, 142, "iv. A cracked bucket."),
          at(72, 156, "v. A bent rim."), at(72, 184, "(i) One."), at(72, 198, "(ii) Two.")},
         "- a. Brush the funnel.\n- b. Rinse the bucket.\n- iv. A cracked bucket.\n- v. A bent rim.\n- (i) One.\n- (ii) Two."},
        {"an item's text that goes on under it",
         {at(72, 100, "1. The gauge is read"), at(93.6, 114, "every morning."), at(72, 128, "2. Another item."),
          at(72, 142, "After.")},
         "1. The gauge is read\n   every morning.\n2. Another item.\n\nAfter."},
        {"a lone number, and numbers out of sequence, stay text",
         {at(72, 100, "The crews read the gauges."), at(72, 114, "3. crews read them then."),
          at(72, 128, "1. One step."), at(72, 142, "3. Another step.")},
         "The crews read the gauges.\n3\\. crews read them then.\n1\\. One step.\n3\\. Another step."},
    };
    for (const Case& item : cases) {
        PdfPageSpec page;
        page.texts = item.runs;
        EXPECT_EQ(import_pdf({page})["content"], item.content) << item.name;
    }
}

// Our own PDF export sets Hebrew as text layout does everywhere: the glyphs in the order
// they stand on the page. poppler's text of such a page brackets the right-to-left runs with
// embedding controls that have no box; the import keeps every character and gives the runs in the
// order they are read.
TEST_F(PdfTextImportTest, RightToLeftTextIsKeptInTheOrderItIsRead)
{
    const fs::path runtime = home / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string hebrew = "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, \u05D6\u05D5\u05D4\u05D9 "
                               "\u05E9\u05D5\u05E8\u05D4 \u05D1\u05E2\u05D1\u05E8\u05D9\u05EA \u05DC\u05D1\u05D3\u05D9\u05E7\u05D4.";
    const std::string mixed = "The word \u05E9\u05DC\u05D5\u05DD means peace in this sentence of English text.";
    const auto exported = call("export_to_pdf", {{"content", hebrew + "\n\n" + mixed}, {"title", "t"},
                                                  {"includeMetadata", false}});
    ::unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(exported.ok && exported.value.is_binary()) << exported.value;
    const auto& bytes = exported.value.get_binary();
    // The PDF follows the answer's head line.
    const std::string answer(bytes.begin(), bytes.end());
    const json preview = import_bytes(answer.substr(answer.find('\n') + 1), "right-to-left.pdf");
    // The export's paragraph spacing is less than a paragraph gap: the lines stay apart by a break.
    EXPECT_EQ(preview["content"], hebrew + "\n" + mixed);
    EXPECT_EQ(preview["warnings"], json::array());

    // An Arabic word on an English page and a Hebrew line, their letters placed left to right in
    // the order they are displayed (the last letter first), as a layout engine places them.
    PdfPageSpec page;
    page.texts = pdf_lines({"The word \u0645\u0627\u0644\u0633 means peace in this English sentence.",
                            "\u05D4\u05E7\u05D9\u05D3\u05D1\u05DC \u05EA\u05D9\u05E8\u05D1\u05E2\u05D1 "
                            "\u05D4\u05E8\u05D5\u05E9"});
    const json drawn = import_pdf({page}, "drawn.pdf");
    EXPECT_EQ(drawn["content"], std::string("The word \u0633\u0644\u0627\u0645 means peace in this English sentence.\n"
                                "\u05E9\u05D5\u05E8\u05D4 \u05D1\u05E2\u05D1\u05E8\u05D9\u05EA "
                                "\u05DC\u05D1\u05D3\u05D9\u05E7\u05D4"));
    EXPECT_EQ(drawn["warnings"], json::array());
}

// Pages set mostly from right to left keep every word pdftotext reads on them, in the order they
// were written, and are never taken for scanned pages. (pdftotext reads a line begun by a Latin
// word on such a page from the right, where the line reads from its first letter on.)
TEST_F(PdfTextImportTest, ARightToLeftPageKeepsEveryWordPdftotextReads)
{
    const std::string hebrew[] = {
        "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, \u05D6\u05D5\u05D4\u05D9 \u05E4\u05E1\u05E7\u05D4 "
        "\u05E8\u05D0\u05E9\u05D5\u05E0\u05D4 \u05D1\u05E2\u05D1\u05E8\u05D9\u05EA.",
        "\u05D6\u05D5\u05D4\u05D9 \u05E4\u05E1\u05E7\u05D4 \u05E9\u05E0\u05D9\u05D9\u05D4 \u05E2\u05DD "
        "\u05DE\u05E1\u05E4\u05E8\u05D9\u05DD 2024 \u05D5\u05DE\u05D9\u05DC\u05D4 Ostrel.",
        "\u05D5\u05D4\u05E0\u05D4 \u05E4\u05E1\u05E7\u05D4 \u05E9\u05DC\u05D9\u05E9\u05D9\u05EA, "
        "\u05D0\u05E8\u05D5\u05DB\u05D4 \u05D9\u05D5\u05EA\u05E8 \u05DE\u05D4\u05E7\u05D5\u05D3\u05DE\u05D5\u05EA "
        "\u05DB\u05D3\u05D9 \u05E9\u05EA\u05EA\u05E4\u05E8\u05E1 \u05E2\u05DC \u05E9\u05EA\u05D9 "
        "\u05E9\u05D5\u05E8\u05D5\u05EA \u05D0\u05D5 \u05D9\u05D5\u05EA\u05E8 \u05D1\u05E2\u05DE\u05D5\u05D3 "
        "\u05D4\u05D6\u05D4, \u05D5\u05E2\u05D5\u05D3 \u05DB\u05DE\u05D4 \u05DE\u05D9\u05DC\u05D9\u05DD "
        "\u05DC\u05E1\u05D9\u05D5\u05DD \u05D4\u05E4\u05E1\u05E7\u05D4 \u05D4\u05D0\u05E8\u05D5\u05DB\u05D4.",
        "\u05E4\u05E1\u05E7\u05D4 \u05E8\u05D1\u05D9\u05E2\u05D9\u05EA \u05D5\u05D0\u05D7\u05E8\u05D5\u05E0\u05D4.",
    };
    const std::string arabic[] = {
        "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645\u060C \u0647\u0630\u0647 "
        "\u0641\u0642\u0631\u0629 \u0623\u0648\u0644\u0649.",
        "PDF \u0647\u0648 \u062A\u0646\u0633\u064A\u0642 \u0645\u0644\u0641\u0627\u062A \u0634\u0627\u0626\u0639.",
        "\u0648\u0647\u0630\u0647 \u0641\u0642\u0631\u0629 \u062B\u0627\u0644\u062B\u0629 \u0641\u064A\u0647\u0627 "
        "\u0627\u0644\u0631\u0642\u0645 42 \u0648\u0643\u0644\u0645\u0627\u062A \u0623\u062E\u0631\u0649 "
        "\u0643\u062B\u064A\u0631\u0629 \u062D\u062A\u0649 \u062A\u0645\u062A\u062F \u0639\u0644\u0649 "
        "\u0623\u0643\u062B\u0631 \u0645\u0646 \u0633\u0637\u0631 \u0648\u0627\u062D\u062F \u0641\u064A "
        "\u0627\u0644\u0635\u0641\u062D\u0629 \u0627\u0644\u0645\u0637\u0628\u0648\u0639\u0629 \u0647\u0646\u0627.",
        "\u0641\u0642\u0631\u0629 \u0631\u0627\u0628\u0639\u0629 \u0648\u0623\u062E\u064A\u0631\u0629.",
    };
    const std::string english = "An English paragraph among the Hebrew ones, with a few words.";
    struct Case {
        const char* name;
        std::string markdown;
    };
    const Case cases[] = {
        {"a Hebrew heading and four Hebrew paragraphs",
         "# \u05DB\u05D5\u05EA\u05E8\u05EA\n\n" + hebrew[0] + "\n\n" + hebrew[1] + "\n\n" + hebrew[2] + "\n\n" + hebrew[3]},
        {"three Hebrew paragraphs and one English", hebrew[0] + "\n\n" + hebrew[1] + "\n\n" + english + "\n\n" + hebrew[2]},
        {"four Hebrew paragraphs", hebrew[0] + "\n\n" + hebrew[1] + "\n\n" + hebrew[2] + "\n\n" + hebrew[3]},
        {"an Arabic heading and four Arabic paragraphs, one begun by a Latin word",
         "# \u0639\u0646\u0648\u0627\u0646\n\n" + arabic[0] + "\n\n" + arabic[1] + "\n\n" + arabic[2] + "\n\n" + arabic[3]},
    };
    int index = 0;
    for (const Case& item : cases) {
        const fs::path pdf = exported_pdf(item.markdown, "right-to-left-" + std::to_string(index++) + ".pdf");
        const json preview = ok("convert_for_import", {{"path", pdf.string()}});
        const auto peer = testing::reading_words(testing::pdftotext_reading(pdf));
        const auto ours = testing::reading_words(preview["content"].get<std::string>());
        ASSERT_FALSE(peer.empty()) << item.name;
        auto peer_sorted = peer;
        auto ours_sorted = ours;
        std::sort(peer_sorted.begin(), peer_sorted.end());
        std::sort(ours_sorted.begin(), ours_sorted.end());
        EXPECT_EQ(ours_sorted, peer_sorted) << item.name << "\n" << preview["content"].get<std::string>();
        const auto written = testing::reading_words(item.markdown);
        EXPECT_EQ(testing::words_in_order(written, ours), 1.0) << item.name << "\n" << preview["content"].get<std::string>();
        EXPECT_EQ(preview["warnings"], json::array()) << item.name;
    }
}

// A line takes the direction of its first strong character, as the bidirectional algorithm takes a
// paragraph's: a line begun in English and ended in Arabic or Hebrew reads from its left, one begun
// in Hebrew and ended by a Latin word from its right, on pages of either direction. Our own export
// sets each paragraph so.
TEST_F(PdfTextImportTest, ALineKeepsTheDirectionItBeginsIn)
{
    const std::string arabic = "\u0647\u0630\u0647 \u0641\u0642\u0631\u0629 \u0639\u0631\u0628\u064A\u0629 "
                               "\u0642\u0635\u064A\u0631\u0629 \u0644\u0644\u0627\u062E\u062A\u0628\u0627\u0631"; // هذه فقرة عربية قصيرة للاختبار
    const std::string hebrew = "\u05D6\u05D5\u05D4\u05D9 \u05E9\u05D5\u05E8\u05D4 \u05D1\u05E2\u05D1\u05E8\u05D9\u05EA "
                               "\u05DC\u05D1\u05D3\u05D9\u05E7\u05D4"; // זוהי שורה בעברית לבדיקה
    const std::string english = "The crews wrote their notes in the language of their own station.";
    struct Case {
        const char* name;
        std::string paragraph;         // the line whose reading is looked at
        std::string around;            // the page's other paragraphs, which set its direction
    };
    const Case cases[] = {
        {"English, then an Arabic sentence", "Arabic: " + arabic + ".", english},
        {"English, then a Hebrew sentence", "Hebrew: " + hebrew + ".", english},
        {"English, then Arabic, on an Arabic page", "Arabic: " + arabic + ".", arabic + "."},
        {"a Latin word, then Arabic, on an Arabic page", "PDF " + arabic + ".", arabic + "."},
        {"Hebrew, then a Latin word, on an English page", hebrew + " Ostrel.", english},
        {"Hebrew, then a number", hebrew + " 2024", hebrew + "."},
    };
    int index = 0;
    for (const Case& item : cases) {
        const fs::path pdf = exported_pdf(item.around + "\n\n" + item.paragraph, "direction-" + std::to_string(index++) + ".pdf");
        const std::string content = ok("convert_for_import", {{"path", pdf.string()}})["content"].get<std::string>();
        EXPECT_EQ(content.substr(content.rfind('\n') + 1), item.paragraph) << item.name << "\n" << content;
    }
}

TEST_F(PdfTextImportTest, ParagraphGapsAndPagesAreSeparatedByABlankLine)
{
    PdfPageSpec first;
    first.texts = pdf_lines({"First paragraph."});
    for (const auto& run : pdf_lines({"Second paragraph."}, 72, 160))
        first.texts.push_back(run);
    PdfPageSpec empty;
    PdfPageSpec last;
    last.texts = pdf_lines({"Last page."});
    EXPECT_EQ(import_pdf({first, empty, last})["content"], "First paragraph.\n\nSecond paragraph.\n\nLast page.");
}

TEST_F(PdfTextImportTest, PagesThatShareTheirFontsReadEachInItsOwnFaceAndSize)
{
    // Two pages take the fonts of the page tree's resources, the third names the same font objects
    // through a font dictionary of its own that is an object too; every page sets its heading in
    // one of them and its body in the other.
    const auto content = [](const std::string& heading, const std::string& body) {
        return testing::pdf_stream("", "BT /F1 24 Tf 72 700 Td (" + heading + ") Tj ET BT /F2 12 Tf 72 660 Td (" + body +
                                           ") Tj ET BT /F2 12 Tf 72 645 Td (and a second line of it.) Tj ET");
    };
    const std::string pdf = testing::hand_written_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792] /Resources 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font 9 0 R >> /Contents 10 0 R >>",
        "<< /Font << /F1 11 0 R /F2 12 0 R >> >>",
        content("First page", "The body of the first page"),
        content("Second page", "The body of the second page"),
        "<< /F1 11 0 R /F2 12 0 R >>",
        content("Third page", "The body of the third page"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
    });
    EXPECT_EQ(import_bytes(pdf)["content"],
              "## First page\n\nThe body of the first page\nand a second line of it.\n\n## Second page\n\nThe body of "
              "the second page\nand a second line of it.\n\n## Third page\n\nThe body of the third page\nand a second "
              "line of it.");
}

TEST_F(PdfTextImportTest, LittleOrNoTextIsReported)
{
    PdfPageSpec blank;
    PdfPageSpec short_text;
    short_text.texts = pdf_lines({"Short"});
    PdfPageSpec enough;
    enough.texts = pdf_lines({"Fifty bytes of text are just enough for this test."});
    testing::write_cairo_pdf(outside() / "blank.pdf", {blank});
    testing::write_cairo_pdf(outside() / "short.pdf", {short_text});
    testing::write_cairo_pdf(outside() / "enough.pdf", {enough});
    struct Case {
        const char* name;
        std::string bytes;
        const char* content;
        bool warned;
    };
    const Case cases[] = {
        {"no pages", testing::no_pages_pdf(), "", true},
        {"a blank page", testing::read_text(outside() / "blank.pdf"), "", true},
        {"a short text", testing::read_text(outside() / "short.pdf"), "Short", true},
        {"fifty bytes", testing::read_text(outside() / "enough.pdf"), "Fifty bytes of text are just enough for this test.", false},
    };
    for (const Case& item : cases) {
        const json preview = import_bytes(item.bytes);
        EXPECT_EQ(preview["content"], item.content) << item.name;
        const json expected = item.warned ? json{"Very little text was extracted: this PDF may be scanned or image-based"}
                                          : json::array();
        EXPECT_EQ(preview["warnings"], expected) << item.name;
    }
}

// An accent drawn as a glyph of its own over a letter (as TeX sets one) joins the letter as its
// combining mark: drawn after the letter or before it, also when it is not the first character on its
// page, and when the accent is the replacement text of a glyph (on a page without another accent).
TEST_F(PdfTextImportTest, AnAccentDrawnOverALetterJoinsIt)
{
    // Helvetica at 12 points: "caf" is 16.008 points wide, "e" 6.672 and the acute accent 3.996, so
    // an accent at 89.346 is centred on an "e" at 88.008.
    const std::string drawn = "BT /F1 12 Tf 72 720 Td (Plain words first.) Tj ET "
                              "BT /F1 12 Tf 72 700 Td (cafe) Tj ET BT /F1 12 Tf 89.346 700 Td (\\264) Tj ET "
                              "BT /F1 12 Tf 72 680 Td (caf) Tj ET BT /F1 12 Tf 89.346 680 Td (\\264) Tj ET "
                              "BT /F1 12 Tf 88.008 680 Td (e) Tj ET";
    const std::string replaced = "BT /F1 12 Tf 72 720 Td (caf) Tj ET "
                                 "/Span << /ActualText (\\264) >> BDC BT /F1 12 Tf 89.346 720 Td (x) Tj ET EMC "
                                 "BT /F1 12 Tf 88.008 720 Td (e) Tj ET";
    const std::string page = "/Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>";
    const std::string pdf = testing::hand_written_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
        "<< " + page + " /Contents 4 0 R >>",
        testing::pdf_stream("", drawn),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< " + page + " /Contents 7 0 R >>",
        testing::pdf_stream("", replaced),
    });
    EXPECT_EQ(import_bytes(pdf, "accents.pdf")["content"], "Plain words first.\ncafe\u0301\ncafe\u0301\n\ncafe\u0301");
}

TEST_F(PdfTextImportTest, DamagedAndLockedFilesAreRefusedWithTheReadersMessage)
{
    const auto garbage = outside() / "garbage.pdf";
    testing::write_bytes(garbage, "this is not a PDF at all\n");
    EXPECT_EQ(refused("convert_for_import", {{"path", garbage.string()}}), "Conversion failed: PDF document is damaged");

    // A file that needs a password (qpdf encrypts it; scripts/setup installs qpdf for the tests).
    PdfPageSpec page;
    page.texts = pdf_lines({"Secret text."});
    testing::write_cairo_pdf(outside() / "open.pdf", {page});
    const auto locked = outside() / "locked.pdf";
    const std::string command = "qpdf --encrypt pass pass 256 -- '" + (outside() / "open.pdf").string() + "' '" +
                                locked.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(refused("convert_for_import", {{"path", locked.string()}}), "Conversion failed: Document is encrypted");
}

TEST(PdfConverter, ASetCancelFlagStopsTheConversion)
{
    testing::TempDir dir;
    PdfPageSpec page;
    page.texts = pdf_lines({"Some text."});
    testing::write_cairo_pdf(dir / "doc.pdf", {page, page});
    const CancelFlag cancel = new_cancel_flag();
    ASSERT_TRUE(convert_file_to_markdown(dir / "doc.pdf", cancel));
    cancel->store(true);
    const auto cancelled = convert_file_to_markdown(dir / "doc.pdf", cancel);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().message(), "Conversion cancelled");
}

TEST(PdfConverter, AConversionWaitsWhileAnotherHoldsThePdfLock)
{
    testing::TempDir dir;
    PdfPageSpec page;
    page.texts = pdf_lines({"Some text."});
    testing::write_cairo_pdf(dir / "doc.pdf", {page});
    ASSERT_TRUE(convert_file_to_markdown(dir / "doc.pdf", new_cancel_flag())); // the reader is loaded

    std::unique_lock held(pdfium_lock());
    auto waiting = std::async(std::launch::async, [&] { return convert_file_to_markdown(dir / "doc.pdf", new_cancel_flag()); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    held.unlock();
    const auto converted = waiting.get();
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->markdown, "Some text.");
}

} // namespace
} // namespace ostrel::convert
