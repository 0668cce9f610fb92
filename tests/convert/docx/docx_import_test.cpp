// DOCX import through `convert_for_import` on packages the tests write: text blocks (headings from
// styles, runs, lists, links), notes, tables, pictures and drawings, the warnings in their order,
// the refusals, the cancel flag, and crafted values that must finish quickly with bounded output.

#include <gtest/gtest.h>

#include "convert/dispatch/dispatch.hpp"
#include "convert/docx/docx_walker.hpp"
#include "convert/staging/import_staging.hpp"
#include "convert/convert_fixture.hpp"
#include "convert/docx/docx_package.hpp"
#include "support/log_capture.hpp"

namespace ostrel::convert::docx_import_test {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace testing::docx;
using testing::ZipFixtureEntry;

// The PNG signature followed by plain text: enough for the importer to stage it as a picture,
// though no decoder could read an image from it.
const std::string kPngBytes = std::string("\x89PNG\r\n\x1a\n", 8) + "picture body";

// The heading level has to come from the style's name, compared without regard to case, and not
// from its id: `Titel2` is named "Heading 2" and gives `##`. The third style makes a bullet of a
// paragraph that carries no numbering of its own.
const std::string kStyles = styles(
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Titel2\"><w:name w:val=\"Heading 2\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"ListBullet\"><w:name w:val=\"List Bullet\"/></w:style>");

// List 1 is decimal with a bulleted second level. List 2 uses `ordinal`, a format the importer
// reports as unsupported. List 3 starts at 4294967290, five below the largest unsigned 32-bit
// value, so its sixth item is numbered 4294967295 and a longer list runs into the edge of that
// range.
const std::string kNumbering = numbering(
    "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"o\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"ordinal\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
    "</w:abstractNum><w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"4294967290\"/>"
    "<w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%1)\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"2\"/></w:num>");

class DocxImportTest : public testing::ConvertTest {
protected:
    // Writes the package into the fixture's outside directory and returns its path. The refusal
    // cases call it again with the same name, so each call has to replace the package before it.
    fs::path write_docx(const std::string& name, std::vector<ZipFixtureEntry> entries)
    {
        const fs::path path = outside() / name;
        testing::write_zip_fixture(path, entries);
        return path;
    }
    // Runs the import command on a package that is expected to convert and returns the preview.
    // Tests that expect a refusal call `write_docx` and `refused` themselves.
    json import_docx(const std::string& name, std::vector<ZipFixtureEntry> entries)
    {
        return ok("convert_for_import", {{"path", write_docx(name, std::move(entries)).string()}});
    }
    // Returns the names of the files staged for this preview, in the unspecified order of the
    // directory iterator, so a caller with more than one file must not rely on positions. The
    // preview must have an `import_id` key, because indexing a const json object with an absent
    // key is undefined.
    std::vector<std::string> staged_files(const json& preview)
    {
        std::vector<std::string> names;
        // A preview whose id is not a string has no staging directory to list; without this
        // return, `get<std::string>` below would throw.
        if (!preview["import_id"].is_string())
            return names;
        for (const auto& entry : fs::directory_iterator(import_staging_dir(data_dir(), preview["import_id"].get<std::string>())))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(DocxImportTest, TextBlocksFromStylesRunsListsAndLinks)
{
    // The spaces around "bold words" must end up outside the `**`, since Markdown does not open
    // emphasis before a space. `w:val="0"` switches bold off, and a bold run of two spaces keeps
    // its spaces but gets no markers. The empty paragraph adds no block. Inserted text stays and
    // deleted text goes.
    const std::string body =
        paragraph(run("Annual report"), styled("Heading1")) + paragraph(run("Scope"), styled("Titel2")) +
        paragraph(run("Plain") + run(" bold words ", "<w:b/>") + run("and ") + run("italic", "<w:i/>") + run(" and ") +
                  run("both", "<w:b/><w:i/>") + run(" not", "<w:b w:val=\"0\"/>") + run("  ", "<w:b/>") + run("end.")) +
        paragraph(run("First step"), numbered(1, 0)) + paragraph(run("Second step"), numbered(1, 0)) +
        paragraph(run("A bullet"), numbered(1, 1)) + paragraph(run("Styled bullet"), styled("ListBullet")) +
        paragraph(run("See ") + "<w:hyperlink r:id=\"rIdLink\">" + run("the [docs]") + "</w:hyperlink>" + run(" or ") +
                  "<w:hyperlink r:id=\"rIdLocal\">" + run("this") + "</w:hyperlink>" + run(".")) +
        paragraph(run("Line one  ") + "<w:r><w:br/></w:r>" + run("line two")) + paragraph("") +
        paragraph(run("Kept ") + "<w:ins><w:r><w:t>added</w:t></w:r></w:ins><w:del><w:r><w:delText>gone</w:delText></w:r></w:del>");
    // The title and the link target carry outer spaces to show that both are trimmed. The spaces
    // and parentheses inside the target must be percent-encoded, as a bare `)` or space could end
    // the Markdown link early. The relationship to `#bookmark` is not external, so its link text
    // stays as plain text.
    const json preview = import_docx(
        "report.docx",
        {{"word/document.xml", document(body)},
         {"word/styles.xml", kStyles},
         {"word/numbering.xml", kNumbering},
         {"docProps/core.xml", core_properties("  The title  ")},
         {"word/_rels/document.xml.rels",
          relationships({{"rIdLink", " https://example.org/a b (1) ", true}, {"rIdLocal", "#bookmark", false}})}});
    EXPECT_EQ(preview["title"], "The title");
    EXPECT_EQ(preview["source_format"], "docx");
    // The bullet under "2. " is indented by three columns, the width of that marker. The two
    // spaces after "Line one" are the hard break itself: the run's own trailing spaces are not
    // added to them, or there would be four.
    EXPECT_EQ(preview["content"],
              "# Annual report\n\n"
              "## Scope\n\n"
              "Plain **bold words** and *italic* and ***both*** not  end.\n\n"
              "1. First step\n"
              "2. Second step\n"
              "   - A bullet\n"
              "- Styled bullet\n\n"
              "See [the \\[docs\\]](https://example.org/a%20b%20%281%29) or this.\n\n"
              "Line one  \nline two\n\n"
              "Kept added");
    // Comparing the whole array also proves that nothing else in this body, such as the link that
    // is not external, draws a warning.
    EXPECT_EQ(preview["warnings"], json({"The document contains tracked changes; it was converted as if all changes were accepted"}));
}

// Code blocks, addresses and verse are written as one paragraph with "br" between its lines; each
// break stays a break in the Markdown as it is read (a hard break), inside a list item too.
TEST_F(DocxImportTest, LineBreaksKeepTheLinesOfAParagraphApart)
{
    // The break sits in a run of its own, so it can be joined between the results of `run` as a
    // sibling.
    const std::string br = "<w:r><w:br/></w:r>";
    struct Case {
        const char* name;
        std::string body;
        std::string markdown;
    };
    // The `SourceCode` style is not defined in the package and the text comes out as an ordinary
    // paragraph, not as a fenced block. In a list item the second line is indented to the item's
    // text: three columns after "1. ", and five for the nested bullet, three for its parent plus
    // two for "- ".
    const Case cases[] = {
        {"a code block of three lines",
         paragraph(run("int total = 0;") + br + run("total += rain;") + br + run("return total;"), styled("SourceCode")),
         "int total = 0;  \ntotal += rain;  \nreturn total;"},
        {"breaks inside one run", paragraph("<w:r><w:t>Station 4</w:t><w:br/><w:t>River Road</w:t></w:r>") +
                                      paragraph(run("Next paragraph")),
         "Station 4  \nRiver Road\n\nNext paragraph"},
        {"a list item with a break",
         paragraph(run("Steps:")) + paragraph(run("First line") + br + run("second line"), numbered(1, 0)) +
             paragraph(run("Nested line") + br + run("and its second"), numbered(1, 1)),
         "Steps:\n\n1. First line  \n   second line\n   - Nested line  \n     and its second"},
    };
    for (const Case& item : cases) {
        // Every case gets the numbering part, though just the list case refers to it.
        const json preview = import_docx("breaks.docx", {{"word/document.xml", document(item.body)},
                                                        {"word/numbering.xml", kNumbering}});
        EXPECT_EQ(preview["content"], item.markdown) << item.name;
    }
}

TEST_F(DocxImportTest, FootnotesAndEndnotesShareOneNumbering)
{
    const std::string notes_head = "<w:footnotes" + kNamespaces + ">";
    // The separator note has a type and an id that no reference uses, so its dashes must not reach
    // the output. Note 3 exists but is empty, which is a different case from a note that is
    // absent.
    const std::string footnotes =
        notes_head + "<w:footnote w:type=\"separator\" w:id=\"-1\">" + paragraph(run("----")) + "</w:footnote>" +
        "<w:footnote w:id=\"1\">" + paragraph(run("Single")) + "</w:footnote>" + "<w:footnote w:id=\"2\">" +
        paragraph(run("Two words")) + "</w:footnote><w:footnote w:id=\"3\">" + paragraph("") + "</w:footnote></w:footnotes>";
    const std::string endnotes = "<w:endnotes" + kNamespaces + "><w:endnote w:id=\"1\">" + paragraph(run("End note")) +
                                 "</w:endnote></w:endnotes>";
    auto reference = [](const char* kind, const char* id) {
        return std::string("<w:r><w:") + kind + " w:id=\"" + id + "\"/></w:r>";
    };
    // Numbers follow the first reference, not the ids: endnote 1 becomes 1, footnote 2 becomes 2
    // and footnote 1 becomes 3. Endnote 1 and footnote 1 share an id and must stay apart. The
    // second reference to endnote 1 reuses number 1, so the empty footnote 3 gets 4.
    const std::string body = paragraph(run("A") + reference("endnoteReference", "1") + run(" B") +
                                       reference("footnoteReference", "2") + run(" C") +
                                       reference("footnoteReference", "1") + run(" D") +
                                       reference("endnoteReference", "1") + reference("footnoteReference", "3") +
                                       reference("footnoteReference", "9") + "<w:r><w:footnoteReference/></w:r>");
    const json preview = import_docx("notes.docx", {{"word/document.xml", document(body)},
                                                   {"word/footnotes.xml", footnotes},
                                                   {"word/endnotes.xml", endnotes}});
    EXPECT_EQ(preview["title"], "notes") << "no core properties: the file's name";
    // A definition whose text is one word, `[^3]: Single`, has the form of a CommonMark link
    // reference definition and would vanish from the rendered text, so its brackets are escaped.
    // "Two words" does not fit that form and stays as it is. The empty note keeps its number and
    // its line.
    EXPECT_EQ(preview["content"], "A[^1] B[^2] C[^3] D[^1][^4]\n\n"
                                  "[^1]: End note\n"
                                  "[^2]: Two words\n"
                                  "\\[^3\\]: Single\n"
                                  "[^4]: ");
    // The two are the reference to id 9, which no note has, and the reference without an id. The
    // empty footnote 3 is not counted.
    EXPECT_EQ(preview["warnings"], json({"2 footnote or endnote reference(s) had no note text and were left out"}));
}

TEST_F(DocxImportTest, TablesPlainSpannedMergedAndNested)
{
    // Builds a cell of one paragraph; `properties` carries the spans and merges.
    auto text_cell = [](const std::string& text, const std::string& properties = "") {
        return cell(paragraph(run(text)), properties);
    };
    const std::string nested = table(row(text_cell("n1") + text_cell("n2")) + row(text_cell("n3") + text_cell("n4")));
    // A span of 3 gives the text once and two empty cells after it. Spans of 0 and of "two" count
    // as one column, so that row still has three. A `vMerge` without a value continues the cell
    // above: its column stays, empty, and its own text "hidden" is dropped. The last table has
    // nothing but blank cells and must leave no trace in the output.
    const std::string body =
        table(row(text_cell("Item") + text_cell("Note")) + row(text_cell("alpha") + text_cell("a|b"))) +
        paragraph(run("between")) +
        table(row(text_cell("wide", "<w:gridSpan w:val=\"3\"/>")) +
              row(text_cell("x", "<w:gridSpan w:val=\"0\"/>") + text_cell("top", "<w:vMerge w:val=\"restart\"/>") +
                  text_cell("y", "<w:gridSpan w:val=\"two\"/>")) +
              row(text_cell("z") + text_cell("hidden", "<w:vMerge/>") + text_cell("w"))) +
        table(row(text_cell("outer") + cell(paragraph(run("before")) + nested))) +
        table(row(cell(paragraph("")) + cell(paragraph(""))));
    const json preview = import_docx("tables.docx", {{"word/document.xml", document(body)}});
    // The first row serves as the header, which a Markdown table cannot do without. The pipe in
    // `a|b` is escaped so that it does not open another column. A nested table becomes text with
    // its cells joined by a space and its rows by " / ".
    EXPECT_EQ(preview["content"],
              "| Item | Note |\n| --- | --- |\n| alpha | a\\|b |\n\n"
              "between\n\n"
              "| wide |  |  |\n| --- | --- | --- |\n| x | top | y |\n| z |  | w |\n\n"
              "| outer | before n1 n2 / n3 n4 |\n| --- | --- |");
    EXPECT_EQ(preview["warnings"], json({"Nested tables were flattened into the text of their cell"}));
}

TEST_F(DocxImportTest, PicturesStagedOnceAndDrawingsLeftOut)
{
    const std::string body = paragraph(run("Logo: ") + picture("rIdPng", "Company logo")) +
                             paragraph(picture("rIdAgain", "Again")) +
                             paragraph(run("Vector ") + picture("rIdEmf")) + paragraph(run("Chart ") + chart()) +
                             paragraph(run("Far ") + picture("rIdFar")) + paragraph(run("Gone ") + picture("rIdMissing"));
    // The first two targets name the same part, once percent-encoded and once with `./` segments,
    // so they must resolve to one staged file. The EMF target starts with a slash and is resolved
    // from the package root. The external target is reported as a linked file, and the last one
    // leads to a part that is not in the package.
    const json preview = import_docx(
        "pictures.docx",
        {{"word/document.xml", document(body)},
         {"word/media/image one.png", kPngBytes},
         {"word/media/image2.emf", "EMF?"},
         {"word/_rels/document.xml.rels", relationships({{"rIdPng", "media/image%20one.png"},
                                                          {"rIdAgain", "./././media/image one.png"},
                                                          {"rIdEmf", "/word/media/image2.emf"},
                                                          {"rIdFar", "https://example.org/p.png", true},
                                                          {"rIdMissing", "../media/none.png"}})}});
    const std::vector<std::string> staged = staged_files(preview);
    // The count must be fatal here, because `staged[0]` is read next. The staged name is taken
    // from the directory since the importer chooses it.
    ASSERT_EQ(staged.size(), 1u);
    const std::string& name = staged[0];
    // A staged picture becomes a block of its own after the text before it, while an omitted one
    // leaves an HTML comment inside its paragraph.
    EXPECT_EQ(preview["content"], "Logo:\n\n![Company logo](assets/" + name + ")\n\n![Again](assets/" + name +
                                      ")\n\nVector <!-- [image omitted: EMF] -->\n\nChart <!-- [image omitted] -->\n\n"
                                      "Far <!-- [image omitted: linked file] -->\n\nGone <!-- [image omitted] -->");
    // These checks are fatal because `back()` on an empty array is undefined.
    ASSERT_TRUE(preview["warnings"].is_array());
    ASSERT_GE(preview["warnings"].size(), 2u);
    // Just the chart counts as a drawing; the missing and the linked picture do not raise the
    // number.
    EXPECT_EQ(preview["warnings"].back(), "1 drawing (charts, shapes or other drawings) was left out");
    EXPECT_NE(preview["warnings"].dump().find("EMF"), std::string::npos) << preview["warnings"];
}

TEST_F(DocxImportTest, WarningsComeInTheirOrder)
{
    // Two comments are self-closed and one has an end tag; both forms must be counted.
    const std::string comments = "<w:comments" + kNamespaces + "><w:comment w:id=\"0\"/><w:comment w:id=\"1\"/>"
                                 "<w:comment w:id=\"2\"></w:comment></w:comments>";
    // The damage comes after enough text that the reader has handed over what came before it (the
    // last piece buffered before a parse error may be lost).
    std::string filler;
    for (int idx = 0; idx < 2000; ++idx)
        filler += paragraph(run("filler"));
    // The pieces are not in the order of their warnings: the `ordinal` item stands before the
    // unresolved note reference, yet its warning is expected last, even after the one about
    // damaged XML. The order is therefore fixed by the importer and not by the place in the text.
    // The final paragraph is cut off inside its text.
    const std::string body =
        paragraph(picture("rIdEmf")) + paragraph(chart() + chart()) + paragraph("<w:ins>" + run("new") + "</w:ins>") +
        table(row(cell(table(row(cell(paragraph(run("inner")))))))) + paragraph(run("n"), numbered(2, 0)) +
        paragraph("<w:r><w:footnoteReference w:id=\"5\"/></w:r>") + paragraph(run("whole")) + filler + "<w:p><w:r><w:t>cut";
    const json preview = import_docx("warned.docx", {{"word/document.xml", document(body)},
                                                    {"word/numbering.xml", kNumbering},
                                                    {"word/comments.xml", comments},
                                                    {"word/media/image2.emf", "EMF?"},
                                                    {"word/_rels/document.xml.rels",
                                                     relationships({{"rIdEmf", "media/image2.emf"}})}});
    const json warnings = preview["warnings"];
    // A fatal check, since the lines below index eight entries of a const array without bounds
    // checks.
    ASSERT_EQ(warnings.size(), 8u) << warnings;
    EXPECT_NE(std::string(warnings[0]).find("EMF"), std::string::npos) << warnings;
    EXPECT_EQ(warnings[1], "2 drawings (charts, shapes or other drawings) were left out");
    EXPECT_EQ(warnings[2], "The document contains tracked changes; it was converted as if all changes were accepted");
    EXPECT_EQ(warnings[3], "The document has 3 comments; they were not carried over");
    EXPECT_EQ(warnings[4], "Nested tables were flattened into the text of their cell");
    EXPECT_EQ(warnings[5], "1 footnote or endnote reference(s) had no note text and were left out");
    EXPECT_EQ(warnings[6], "The document's XML is malformed; conversion stopped at the damaged part");
    EXPECT_EQ(warnings[7], "Numbering format \"ordinal\" is not supported; those numbers are shown as plain digits");
    const std::string content = preview["content"];
    EXPECT_NE(content.find("whole\n\nfiller\n\nfiller"), std::string::npos) << "blocks before the damage stand";
    // A paragraph that was never closed must not appear in part.
    EXPECT_EQ(content.find("cut"), std::string::npos);
}

// The warning depends on the number of comments and not on the part being there: an empty comments
// part gives no warning.
TEST_F(DocxImportTest, OneCommentSingularAndNoneWithout)
{
    const std::string one = "<w:comments" + kNamespaces + "><w:comment w:id=\"0\"/></w:comments>";
    const std::string none = "<w:comments" + kNamespaces + "/>";
    EXPECT_EQ(import_docx("one.docx", {{"word/document.xml", document(paragraph(run("x")))}, {"word/comments.xml", one}})["warnings"],
              json({"The document has 1 comment; it was not carried over"}));
    EXPECT_EQ(import_docx("none.docx", {{"word/document.xml", document(paragraph(run("x")))}, {"word/comments.xml", none}})["warnings"],
              json::array());
}

TEST_F(DocxImportTest, RefusedPackages)
{
    struct Case {
        const char* name;
        std::vector<ZipFixtureEntry> entries;
    };
    // All three cases give the same message. In the second, 0xE9 opens a multi-byte UTF-8 sequence
    // and `<` cannot continue it, so the part is unreadable as text and is treated as not found.
    // The third shows that part names are matched with regard to case.
    const std::vector<Case> cases = {
        {"no document part", {{"word/styles.xml", kStyles}}},
        {"document part not UTF-8", {{"word/document.xml", "<w:document>caf\xE9</w:document>"}}},
        {"document part named in another case", {{"Word/Document.xml", document(paragraph(run("x")))}}},
    };
    for (const auto& one : cases) {
        const fs::path path = write_docx("refused.docx", one.entries);
        EXPECT_EQ(refused("convert_for_import", {{"path", path.string()}}), "Conversion failed: No word/document.xml found in DOCX")
            << one.name;
    }
    // A document part that inflates past the limit is named as too large, not as missing.
    const fs::path over = write_docx("refused.docx", {{"word/document.xml", std::string(67'108'865, ' ')}});
    // 64 MiB is 67,108,864 bytes, so this part is a single byte over the limit.
    EXPECT_EQ(refused("convert_for_import", {{"path", over.string()}}),
              "Conversion failed: word/document.xml is larger than 64 MiB; the file cannot be converted");
}

TEST_F(DocxImportTest, CancelFlagSetBeforeTheCall)
{
    const fs::path path = write_docx("valid.docx", {{"word/document.xml", document(paragraph(run("x")))}});
    CancelFlag cancel = new_cancel_flag();
    // The first call, with the flag unset, proves that the package converts; the failure below can
    // then come from the flag alone.
    ASSERT_TRUE(convert_file_to_markdown(path, cancel));
    cancel->store(true);
    const auto cancelled = convert_file_to_markdown(path, cancel);
    // Fatal, because the next line reads an error that a successful result would not hold.
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().message(), "Conversion cancelled");
}

TEST_F(DocxImportTest, CrafedSpansAndStartsFinishWithBoundedOutput)
{
    // The first cell asks for 4294967295 columns. The row is cut at 1,000 cells, which leaves no
    // room for the second cell, so "dropped" must not appear.
    std::string rows;
    for (int idx = 0; idx < 200; ++idx)
        rows += row(cell(paragraph(run("c")), "<w:gridSpan w:val=\"4294967295\"/>") +
                    cell(paragraph(run("dropped")), "<w:gridSpan w:val=\"7\"/>"));
    // The 2,000 items run far past the sixth, where the numbering reaches the 32-bit limit. Word's
    // lettering repeats a letter once more for every 26 numbers, which would make a label of about
    // 165 million letters at this start, so the expected labels are digits.
    std::string letters;
    for (int idx = 0; idx < 2000; ++idx)
        letters += paragraph(run("item"), numbered(3, 0));
    const json preview = import_docx("crafted.docx", {{"word/document.xml", document(table(rows) + letters)},
                                                     {"word/numbering.xml", kNumbering}});
    const std::string content = preview["content"];
    // At three characters for an empty cell, 200 rows of 1,000 cells come to about 600,000
    // characters, and the list adds some 40,000, so the bound leaves room without allowing a row
    // to grow past its limit.
    EXPECT_LT(content.size(), 1'000'000u);
    EXPECT_EQ(content.find("dropped"), std::string::npos);
    // The numbers have ten digits, one more than a Markdown ordered item may have, so they stand
    // after a bullet.
    EXPECT_NE(content.find("- 4294967290) item\n- 4294967291) item"), std::string::npos);
    EXPECT_NE(content.find("- 4294967295) item"), std::string::npos);
    EXPECT_EQ(preview["warnings"], json({"Some table rows had more than 1,000 cells; the extra cells were left out"}));
}

TEST_F(DocxImportTest, ALongLinkTargetUsedOftenStopsAtTheTextBound)
{
    // The target is stored once but written out by each link. Forty links of about 2,000,020
    // characters make 80 million, over the bound of 67,108,864, while 33 of them, about 66
    // million, still fit. The size checks below bracket that result.
    const std::string target = "https://example.org/" + std::string(2'000'000, 'x');
    std::string body;
    for (int idx = 0; idx < 40; ++idx)
        body += paragraph("<w:hyperlink r:id=\"rIdLong\">" + run("link") + "</w:hyperlink>");
    const json preview = import_docx("long-links.docx", {{"word/document.xml", document(body)},
                                                        {"word/_rels/document.xml.rels", relationships({{"rIdLong", target, true}})}});
    const std::string content = preview["content"];
    EXPECT_LT(content.size(), 70'000'000u);
    EXPECT_GT(content.size(), 60'000'000u) << "what came before the bound stands";
    EXPECT_EQ(preview["warnings"], json({"The document's text is longer than 64 MiB; the rest was left out"}));
}

// The walker looks at the cancel flag while it walks: a long part stops early.
TEST(DocxWalkerCancel, AWalkStopsWhenTheFlagIsSet)
{
    // The walker is driven directly, so the flag is seen by the walk itself and not by a check
    // before it.
    std::string body;
    for (int idx = 0; idx < 5000; ++idx)
        body += paragraph(run("p"));
    const std::string xml = document(body);
    std::atomic<bool> cancel = true;
    // The walker is handed these objects and is declared after them, so it is destroyed first.
    DocxNumbering numbering;
    NoteStore notes;
    ImageCollector collector;
    Relationships relationships;
    // The picture reader is a stub that reports failure; the body holds no pictures.
    DocxWalker walker(DocxPartKind::Body, numbering, notes, collector, relationships,
                      [](const std::string&) -> ImageReadResult { return ImageReadFailed{}; }, &cancel);
    walk_docx_part(xml, walker);
    EXPECT_TRUE(walker.cancelled);
    // Just an upper bound: how many paragraphs pass before the flag is looked at is left open.
    EXPECT_LT(walker.blocks.size(), 5000u);
}

} // namespace ostrel::convert::docx_import_test
