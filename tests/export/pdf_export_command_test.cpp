// export_to_pdf through the real dispatcher with JSON arguments, the PDFs read back with poppler,
// the private temporary folder of each test its own.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "app/dispatcher.hpp"
#include "commands/export_pdf.hpp"
#include "export/export_fonts.hpp"
#include "export/pdf_reading.hpp"
#include "export/pdf_xref.hpp"
#include "platform/fontconfig_library.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "support/dispatch_call.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "util/base64.hpp"

namespace ostrel {
namespace {

using nlohmann::json;

// Turns picture bytes into the text that the "data" field of an entry in "images" carries, since
// JSON arguments have no raw bytes. The tests build the "images" argument with it.
std::string export_base64(const std::vector<std::uint8_t>& bytes)
{
    // The view is made from pointer and length, so zero bytes inside a picture do not end it
    // early.
    return encode_base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Gives a test a fresh App and a dispatcher that knows just the PDF export commands, both rooted
// in one temporary folder. A test calls exported() when the export must succeed without warnings,
// exported_with_warnings() when the warnings matter, and export_pdf() when a refusal is expected;
// each of the first two is built on the next. XDG_RUNTIME_DIR belongs to the whole process, so two
// of these fixtures must not be alive at once in one process.
class PdfExportCommandTest : public ::testing::Test {
protected:
    PdfExportCommandTest()
    {
        // The private temporary folder of this test: $XDG_RUNTIME_DIR/ostrel.
        std::filesystem::create_directories(m_home / "runtime");
        ::chmod((m_home / "runtime").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (m_home / "runtime").c_str(), 1);
        // Data and configuration go under m_home as well, so no state passes from one test to the
        // next through them.
        AppPaths paths;
        paths.data_dir = m_home / "data";
        paths.config_dir = m_home / "config";
        // The App has to exist before the dispatcher, which is constructed from a reference to it.
        m_app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{},
                                      m_home.path());
        // Commands other than the PDF export ones are not bound here, so a test that dispatches
        // another name needs its handlers added first.
        CommandHandlers handlers;
        bind_export_pdf_commands(handlers);
        m_dispatcher = std::make_unique<Dispatcher>(*m_app, std::move(handlers));
    }

    // Takes things down in the reverse of the order they were made. The temporary folder is still
    // there throughout, because m_home is destroyed after this body has run.
    ~PdfExportCommandTest() override
    {
        // The dispatcher was built over *m_app, so it goes first; the environment variable is
        // dropped once neither object is left to read it.
        m_dispatcher.reset();
        m_app.reset();
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    // Only puts the path together and creates nothing. A test that needs the folder before its
    // first export has to make it itself, as AFontsFolderThatCannotBeMadeIsNamed does.
    std::filesystem::path private_folder() const { return m_home / "runtime" / "ostrel"; }
    std::filesystem::path fonts_folder() const { return private_folder() / "ostrel-export-fonts"; }

    // Hands back the answer as it came, a success or a refusal, without judging it; the tests
    // about refusals start here.
    testing::Answer export_pdf(const json& args) { return testing::dispatch_and_wait(*m_dispatcher, "export_to_pdf", args); }

    // The answer's head line ({"warnings":[...]}) and the PDF after it.
    struct Exported {
        std::vector<std::string> warnings;
        std::vector<std::uint8_t> pdf;
    };

    // Splits a successful answer at its first newline. With the answer {"warnings":[]} followed by
    // a newline and the PDF, the head is bytes 0 to 14, the newline is byte 15 and the PDF starts
    // at byte 16. The checks are EXPECT followed by a plain return because ASSERT works only in
    // functions that return void; after a failed check the caller gets an empty PDF and no
    // warnings.
    Exported exported_with_warnings(const json& args)
    {
        auto answer = export_pdf(args);
        EXPECT_TRUE(answer.ok) << answer.refusal();
        EXPECT_TRUE(answer.value.is_binary()) << "the byte answer is a JSON binary value";
        if (!answer.ok || !answer.value.is_binary())
            return {};
        const auto& bytes = answer.value.get_binary();
        // JSON writes a newline inside a string as an escape, so a warning with a line break in it
        // cannot end the head line early. The PDF after it may hold as many newlines as it likes.
        const auto line_end = std::find(bytes.begin(), bytes.end(), std::uint8_t{'\n'});
        EXPECT_NE(line_end, bytes.end()) << "the answer opens with its head line";
        if (line_end == bytes.end())
            return {};
        // Both the parse and at() throw when the head is malformed or has no "warnings", which
        // gtest reports as a failure of the test.
        const json head = json::parse(bytes.begin(), line_end);
        return {head.at("warnings").get<std::vector<std::string>>(), std::vector<std::uint8_t>(line_end + 1, bytes.end())};
    }

    // Adds the demand that the export gave no warnings. A refused export also arrives here with an
    // empty warning list, so what marks it is the failure already recorded one level down and the
    // empty PDF returned.
    std::vector<std::uint8_t> exported(const json& args)
    {
        auto answer = exported_with_warnings(args);
        EXPECT_EQ(answer.warnings, std::vector<std::string>{});
        // A member of a local is not moved on return by itself, hence the explicit move; without
        // it the whole PDF would be copied.
        return std::move(answer.pdf);
    }

    // The picture folders ("ostrel-export-XXXXXX") left in the private folder.
    std::vector<std::string> picture_folders() const
    {
        std::vector<std::string> found;
        // With an error code the iterator over a folder that does not exist is simply at its end
        // instead of throwing. The result is then an empty list, which is right for an export that
        // was refused before the private folder was made.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(private_folder(), error)) {
            const std::string name = entry.path().filename().string();
            // The fonts folder has the same prefix but is meant to stay between exports, so it
            // must not count as a leftover.
            if (name.starts_with("ostrel-export-") && name != "ostrel-export-fonts")
                found.push_back(name);
        }
        return found;
    }

    // Reduces the PDF's fonts to a sorted list of plain names, so a test can compare it with a
    // literal list. A subset is embedded under a tagged name such as ABCDEF+LiberationSans, and
    // the tag would make the comparison useless.
    static std::vector<std::string> font_names(const testing::ReadPdf& pdf)
    {
        std::vector<std::string> names;
        for (const auto& font : pdf.fonts)
            names.push_back(testing::without_subset_tag(font.name));
        // unique removes neighbours only, so the sort must come first. Expected lists in the tests
        // have to be sorted too.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }

    // Declared before the other members so that it is destroyed after them: the folder outlives
    // the App that works in it.
    testing::TempDir m_home;
    std::unique_ptr<App> m_app;
    std::unique_ptr<Dispatcher> m_dispatcher;
};

TEST_F(PdfExportCommandTest, AnExportReadsBackWithItsTitleTextAndFonts)
{
    // The capture starts before the export so that lines written during it are seen at the end of
    // the test.
    testing::LogCapture logs;
    // The starred words are what bring the italic and bold faces into the PDF; the font list
    // further down depends on them.
    std::string content = "Opening *words* and **strong words**, price $5.\n\n";
    // Counting from 500 to 699 keeps every number at three digits, so searching for one paragraph
    // cannot hit the beginning of another's longer number.
    for (int paragraph = 0; paragraph < 200; ++paragraph)
        content += "Paragraph " + std::to_string(500 + paragraph) + " goes on with a sentence of ordinary length.\n\n";
    // A null family or picture list is accepted like a missing one: the Liberation faces are used
    // and no picture is drawn.
    const auto bytes = exported(json{{"content", content}, {"title", "Offer & <draft>"}, {"includeMetadata", true},
                                     {"fontFamily", nullptr}, {"images", nullptr}});
    const auto pdf = testing::read_pdf(bytes);
    ASSERT_TRUE(pdf.valid) << pdf.error;
    EXPECT_EQ(pdf.title, "Offer & <draft>");
    ASSERT_GE(pdf.pages.size(), 3u);
    // rfind with start position 0 can match at position 0 alone, so this asks whether the page
    // begins with the title. The title's & and < must come through as plain characters, not as
    // markup.
    EXPECT_EQ(pdf.pages[0].rfind("Offer & <draft>\n", 0), 0u) << pdf.pages[0].substr(0, 60);
    const std::string all = pdf.all_text();
    EXPECT_NE(all.find("Opening words and strong words, price $5."), std::string::npos);
    // Each search starts at the previous hit, which proves the order of the paragraphs as well as
    // their presence. The ASSERT stops the loop before a failed search could be used as the next
    // starting point.
    std::size_t at = 0;
    for (int paragraph = 0; paragraph < 200; ++paragraph) {
        at = all.find("Paragraph " + std::to_string(500 + paragraph), at);
        ASSERT_NE(at, std::string::npos) << paragraph;
    }
    // There is no bold italic in the list because no text asks for it; a face that draws nothing
    // must not be embedded.
    EXPECT_EQ(font_names(pdf), (std::vector<std::string>{"LiberationSans", "LiberationSans-Bold", "LiberationSans-Italic"}));
    for (const auto& font : pdf.fonts) {
        EXPECT_TRUE(font.embedded) << font.name;
        EXPECT_TRUE(font.subset) << font.name;
    }
    // Cairo ends its files with a classic table: the cross-reference step adds nothing to them.
    EXPECT_EQ(exporting::append_xref_section(bytes), bytes);
    EXPECT_TRUE(picture_folders().empty());
    for (const auto& line : logs.lines())
        EXPECT_EQ(line.find("ostrel_lib::commands::export"), std::string::npos) << line;
}

// Uses titles far above the limit and works out how many whole units must survive the cut. The cut
// has to respect the encoding: the same byte limit leaves room for fewer characters once the title
// is stored as UTF-16.
TEST_F(PdfExportCommandTest, ATitleLongerThanAPdfHoldsIsCutWithAWarning)
{
    // A PDF string holds 32,767 bytes: an ASCII title as it is, any other as UTF-16 after a mark.
    struct Case {
        const char* what;
        std::string unit;     // the title is this, repeated, then "TAIL"
        std::size_t kept;     // how many units are kept
        bool include_metadata; // the title on the first page too
    };
    // "Long title " has 11 bytes, so 32,767 / 11 gives 2,978 whole units, 32,758 bytes. The other
    // title takes two bytes a character after a two-byte mark, which leaves (32,767 - 2) / 2 =
    // 16,382 characters; at four characters a unit that is 4,095 whole units.
    const Case cases[] = {
        {"an ASCII title", "Long title ", 32'767 / 11, true},
        {"a title in another script", "\u00e9t\u00e9 ", 16'382 / 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string title;
        // The size counted here is UTF-8 bytes, 11 a unit in the first case and 6 in the second,
        // so both titles end up several times longer than what can be kept.
        while (title.size() < 200'000)
            title += c.unit;
        title += "TAIL";
        const auto answer = exported_with_warnings(
            json{{"content", "Body text.\n"}, {"title", title}, {"includeMetadata", c.include_metadata}});
        ASSERT_EQ(answer.warnings.size(), 1u) << ::testing::PrintToString(answer.warnings);
        EXPECT_NE(answer.warnings[0].find("The title is longer than a PDF can hold as its title; it was cut"), std::string::npos)
            << answer.warnings[0];
        const auto pdf = testing::read_pdf(answer.pdf);
        ASSERT_TRUE(pdf.valid) << pdf.error;
        std::string kept;
        for (std::size_t unit = 0; unit < c.kept; ++unit)
            kept += c.unit;
        EXPECT_TRUE(pdf.title.starts_with(kept)) << pdf.title.size() << " bytes: " << pdf.title.substr(0, 40);
        // Together with the line before, this pins the cut to less than one unit: in the ASCII
        // case the title read back has between 32,758 and 32,768 bytes. A cut that throws away too
        // much or too little fails.
        EXPECT_LT(pdf.title.size(), kept.size() + c.unit.size());
        // In the case that also draws the title on the first page, this shows that the drawn title
        // is cut as well, not just the one in the document's properties.
        EXPECT_EQ(pdf.all_text().find("TAIL"), std::string::npos);
        EXPECT_NE(pdf.all_text().find("Body text."), std::string::npos);
        if (c.include_metadata) {
            EXPECT_EQ(pdf.pages[0].rfind("Long title", 0), 0u) << pdf.pages[0].substr(0, 60);
        }
    }
}

// The same sentence with plain, bold and italic words is exported in one family after another. It
// checks both the faces embedded in the PDF and the files put in the fonts folder.
TEST_F(PdfExportCommandTest, EachFamilyUsesOnlyItsOwnFaces)
{
    struct Case {
        json key;
        std::vector<std::string> faces;
        std::vector<std::string> files;
    };
    // The first three families list no italic face, so their italic words must come out without a
    // foreign font being pulled in. The names inside the PDF differ from the file names, as with
    // LexendDeca-Regular and Lexend.ttf. The last key shows that keys are case-sensitive: "Lexend"
    // is unknown and falls back to Liberation Sans, without a warning, since exported() allows
    // none.
    const std::vector<Case> cases = {
        {"lexend", {"LexendDeca-Bold", "LexendDeca-Regular"}, {"Lexend.ttf", "Lexend-Bold.ttf"}},
        {"atkinson", {"AtkinsonHyperlegible-Bold", "AtkinsonHyperlegible-Regular"}, {"Atkinson.ttf", "Atkinson-Bold.ttf"}},
        {"opendyslexic", {"OpenDyslexic-Bold", "OpenDyslexic-Regular"}, {"OpenDyslexic.otf", "OpenDyslexic-Bold.otf"}},
        {"liberation-sans", {"LiberationSans", "LiberationSans-Bold", "LiberationSans-Italic"},
         {"LiberationSans.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf"}},
        {"Lexend", {"LiberationSans", "LiberationSans-Bold", "LiberationSans-Italic"}, {"LiberationSans.ttf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.dump());
        const auto pdf = testing::read_pdf(exported(json{{"content", "Plain, **bold** and *italic* words."},
                                                         {"title", "t"}, {"includeMetadata", false},
                                                         {"fontFamily", c.key}}));
        EXPECT_EQ(font_names(pdf), c.faces);
        // The fonts folder is not emptied between cases, so it gathers the files of the families
        // exported so far.
        for (const auto& file : c.files)
            EXPECT_TRUE(std::filesystem::is_regular_file(fonts_folder() / file)) << file;
    }
    // Both families' files lie side by side.
    EXPECT_TRUE(std::filesystem::is_regular_file(fonts_folder() / "Lexend.ttf"));
    EXPECT_TRUE(std::filesystem::is_regular_file(fonts_folder() / "OpenDyslexic-Bold.otf"));
}

// Exports twice with the same arguments and changes one font file in between. The second export
// must repair that file and leave the sound one beside it in place.
TEST_F(PdfExportCommandTest, AnAlteredFontFileIsRewrittenAndAnEqualOneKept)
{
    const json args{{"content", "Figures: 1 2 3"}, {"title", "t"}, {"includeMetadata", false}};
    exported(args);
    const auto regular = fonts_folder() / "LiberationSans.ttf";
    const auto bold = fonts_folder() / "LiberationSans-Bold.ttf";
    // Same length, other bytes: a planted or damaged face.
    auto altered = testing::read_bytes(regular);
    ASSERT_FALSE(altered.empty());
    // XOR with a value other than zero is certain to change the byte. The index is valid because
    // the file was just checked not to be empty.
    altered[altered.size() / 2] ^= 0x5a;
    testing::write_bytes(regular, altered);
    // The inode number is the evidence here: a new file renamed over the old one brings a number
    // of its own, while a file left in place keeps the one it had.
    struct stat before {};
    ASSERT_EQ(::stat(bold.c_str(), &before), 0);

    exported(args);
    // Without a key the default family is resolved, the one the exports above used. The comparison
    // relies on its regular face being the first in faces.
    const auto& family = exporting::resolve_export_font(std::nullopt);
    const auto rewritten = testing::read_bytes(regular);
    EXPECT_EQ(std::string(rewritten.begin(), rewritten.end()), std::string(family.faces[0].bytes));
    struct stat after {};
    ASSERT_EQ(::stat(bold.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "an equal face is not written again";
    // Names beginning with .tmp would be half-finished copies; after an export has ended none may
    // be left in the shared folder.
    for (const auto& entry : std::filesystem::directory_iterator(fonts_folder()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp")) << entry.path();
}

// Sends a PNG, a JPEG and a reference to a picture that was not sent, and follows them into the
// PDF.
TEST_F(PdfExportCommandTest, PicturesAreDrawnAndTheirFolderGoes)
{
    const auto png = testing::make_png(320, 200, true);
    const auto jpeg = testing::make_jpeg(640, 480);
    // The id is the link between the two arguments: the content refers to export-image:<id>, and
    // the entry here with that id supplies the bytes.
    const json images = json::array({
        {{"id", "pngpicture000001"}, {"mime", "image/png"}, {"data", export_base64(png)}},
        {{"id", "jpegpicture00002"}, {"mime", "image/jpeg"}, {"data", export_base64(jpeg)}},
    });
    // The third id has no entry in the list. That is no error and no warning: the picture count
    // stays at two, and the words in the brackets appear in the text.
    const std::string content = "![A chart](export-image:pngpicture000001)\n\n![A photo](export-image:jpegpicture00002)\n\n"
                                "![unknown](export-image:nosuchpicture0003)\n";
    const auto bytes = exported(json{{"content", content}, {"title", "Pictures"}, {"includeMetadata", false},
                                     {"images", images}});
    const auto pdf = testing::read_pdf(bytes);
    ASSERT_EQ(pdf.pictures.size(), 2u);
    const std::string all = pdf.all_text();
    for (const char* caption : {"A chart", "A photo", "unknown"})
        EXPECT_NE(all.find(caption), std::string::npos) << caption;
    // A PDF can hold a JPEG stream as it is, so the file must contain the original bytes in one
    // piece; finding them proves the photo was not decoded and compressed again. The PNG cannot be
    // checked this way, as PDF has no PNG stream.
    const std::string raw(bytes.begin(), bytes.end());
    EXPECT_NE(raw.find(std::string(jpeg.begin(), jpeg.end())), std::string::npos) << "the JPEG's own bytes";
    EXPECT_TRUE(picture_folders().empty());
}

// Makes the export fail on its pictures in two ways and checks after each that no picture folder
// is left behind.
TEST_F(PdfExportCommandTest, RefusalsLeaveNoPictureFolder)
{
    testing::LogCapture logs;
    // 30,000 x 30,000 is 900 million pixels, nine times the 100 megapixels allowed. The dimensions
    // alone have to be enough for the refusal.
    const auto bomb = testing::png_header_only(30'000, 30'000);
    struct Case {
        const char* name;
        json images;
        std::string refusal;
    };
    // "abc" has three characters, while padded Base64 comes in groups of four, so it cannot be
    // decoded. The second picture decodes properly and has to be stopped by its size.
    const std::vector<Case> cases = {
        {"bad Base64", json::array({{{"id", "badpicture000001"}, {"mime", "image/png"}, {"data", "abc"}}}), ""},
        {"a picture over the pixel limit",
         json::array({{{"id", "bombpicture00001"}, {"mime", "image/png"}, {"data", export_base64(bomb)}}}),
         "PDF generation failed: picture bombpicture00001.png has 30000 x 30000 pixels, more than the 100 "
         "megapixels a picture may have"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The content refers to both pictures in both cases, though just one is sent. A reference
        // without a picture is no reason to refuse, so the refusal must come from the picture that
        // was sent.
        const auto answer = export_pdf(json{{"content", "![x](export-image:badpicture000001)"
                                                        "![y](export-image:bombpicture00001)"},
                                            {"title", "t"}, {"includeMetadata", false}, {"images", c.images}});
        ASSERT_FALSE(answer.ok);
        // The pixel refusal is compared word for word. The Base64 refusal is compared by its
        // opening, which leaves the words after it free to change.
        if (!c.refusal.empty())
            EXPECT_EQ(answer.refusal(), c.refusal);
        else
            EXPECT_EQ(answer.refusal().rfind("export image badpicture000001 is not valid base64", 0), 0u) << answer.refusal();
        EXPECT_TRUE(picture_folders().empty());
    }
    // These refusals are the sender's to deal with and travel in the answer; the log must have no
    // line of them under the export's name. A folder that cannot be created is logged, as the next
    // test shows.
    for (const auto& line : logs.lines())
        EXPECT_EQ(line.find("ostrel_lib::commands::export"), std::string::npos) << line;
}

// Blocks both places where a private folder could go and expects a refusal. The variables change
// after the fixture has built the App, so this also relies on the folder being looked up at export
// time, not at start.
TEST_F(PdfExportCommandTest, NoPrivateFolderMeansNoPictureFolder)
{
    testing::LogCapture logs;
    // The runtime folder is a file and the temporary folder does not exist: no private folder.
    m_home.write("not-a-folder", "x");
    ::setenv("XDG_RUNTIME_DIR", (m_home / "not-a-folder").c_str(), 1);
    // The pointer from getenv may no longer be valid after setenv, so the value is copied into a
    // string first. The pointer itself is used later just to tell whether the variable was set.
    const char* saved_tmpdir = std::getenv("TMPDIR");
    const std::string kept = saved_tmpdir != nullptr ? saved_tmpdir : "";
    ::setenv("TMPDIR", (m_home / "missing" / "deeper").c_str(), 1);
    // A valid picture is needed here: the refusal under test concerns the folder for pictures, so
    // the picture itself must give no cause for one.
    const auto png = testing::make_png(4, 4);
    const auto answer = export_pdf(json{{"content", "![x](export-image:okpicture0000001)"},
                                        {"title", "t"},
                                        {"includeMetadata", false},
                                        {"images", json::array({{{"id", "okpicture0000001"},
                                                                 {"mime", "image/png"},
                                                                 {"data", export_base64(png)}}})}});
    // The variable is put back before the first ASSERT. A failing ASSERT leaves the function at
    // once and would otherwise leave a broken TMPDIR to the tests that follow in the same process.
    if (saved_tmpdir != nullptr)
        ::setenv("TMPDIR", kept.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    ASSERT_FALSE(answer.ok);
    // The answer gives a general sentence and the log line carries the cause after its colon; the
    // cause is left out of the comparison.
    EXPECT_EQ(answer.refusal(), "Export temp dir could not be created");
    EXPECT_TRUE(logs.contains("ostrel_lib::commands::export: export temp dir could not be created: "));
}

TEST_F(PdfExportCommandTest, AFontsFolderThatCannotBeMadeIsNamed)
{
    // No export has run yet, so the private folder is made by hand, with access for its owner
    // alone as the fixture gives the runtime folder above it.
    std::filesystem::create_directories(private_folder());
    ::chmod(private_folder().c_str(), 0700);
    // A regular file under the name of the fonts folder makes creating that folder fail whatever
    // rights the test runs with, which a permission bit would not do for root.
    m_home.write("runtime/ostrel/ostrel-export-fonts", "a file where the folder goes");
    const auto answer = export_pdf(json{{"content", "x"}, {"title", "t"}, {"includeMetadata", false}});
    ASSERT_FALSE(answer.ok);
    // Just the opening is compared, as the rest describes the error itself.
    EXPECT_EQ(answer.refusal().rfind("Font dir error: ", 0), 0u) << answer.refusal();
}

TEST_F(PdfExportCommandTest, ExportsAtTheSameTimeEachGetTheirWholeDocument)
{
    // Four at once, two families: renders of one family take turns, the fonts folder is shared.
    std::vector<std::thread> threads;
    // Sized before the threads start and not resized afterwards: each thread writes its own
    // element, so they need no lock and no element moves under them.
    std::vector<testing::ReadPdf> read(4);
    for (int idx = 0; idx < 4; ++idx)
        threads.emplace_back([&, idx] {
            std::string content;
            for (int paragraph = 0; paragraph < 60; ++paragraph)
                content += "Export " + std::to_string(idx) + " paragraph " + std::to_string(paragraph) + ".\n\n";
            // Exports 0 and 2 use Lexend, 1 and 3 Atkinson, so there are two renders in the same
            // family and two families side by side. The title and the text both carry the index,
            // which would reveal documents that got mixed up.
            read[idx] = testing::read_pdf(exported(json{{"content", content}, {"title", "t" + std::to_string(idx)},
                                                        {"includeMetadata", false},
                                                        {"fontFamily", idx % 2 == 0 ? "lexend" : "atkinson"}}));
        });
    // The results may be read only after the joins, and a std::thread destroyed while still
    // joinable ends the program. The ASSERTs therefore stand after this loop, where leaving the
    // function early is harmless.
    for (auto& thread : threads)
        thread.join();
    for (int idx = 0; idx < 4; ++idx) {
        ASSERT_TRUE(read[idx].valid) << idx;
        EXPECT_EQ(read[idx].title, "t" + std::to_string(idx));
        // Paragraph 59 is the last of the 60, so finding it under the right index shows that the
        // document is complete to its end.
        EXPECT_NE(read[idx].all_text().find("Export " + std::to_string(idx) + " paragraph 59."), std::string::npos);
    }
}

// What poppler-utils' `pdffonts` or `pdftotext` print for the PDF at `path`; null when the tool
// is not installed.
// The PostScript names of the fonts this machine has, as fontconfig lists them.
std::set<std::string> installed_font_names()
{
    // Stays empty when fontconfig cannot be opened or initialised. Callers assert that the set is
    // not empty, so that this shows as its own failure and not as a row of fonts reported missing.
    std::set<std::string> names;
    auto opened = platform::fontconfig::open_fontconfig();
    if (!opened || !(*opened)->init())
        return names;
    const auto& fc = **opened;
    // An empty pattern matches every font. The object set limits the answer to the PostScript
    // name, the name a PDF gives its fonts, and the null argument ends its variable argument list.
    FcPattern* all = fc.pattern_create();
    FcObjectSet* wanted = fc.object_set_build(FC_POSTSCRIPT_NAME, nullptr);
    FcFontSet* fonts = fc.font_list(nullptr, all, wanted);
    for (int index = 0; fonts != nullptr && index < fonts->nfont; ++index) {
        // The string belongs to the pattern it was read from, so it is copied into the set before
        // the font set is destroyed below. A font without a PostScript name is passed over.
        FcChar8* name = nullptr;
        if (fc.pattern_get_string(fonts->fonts[index], FC_POSTSCRIPT_NAME, 0, &name) == FcResultMatch)
            names.insert(reinterpret_cast<const char*>(name));
    }
    if (fonts != nullptr)
        fc.font_set_destroy(fonts);
    fc.object_set_destroy(wanted);
    fc.pattern_destroy(all);
    return names;
}

std::optional<std::string> poppler_tool(const std::string& tool, const std::string& arguments)
{
    // command -v gives a non-zero status when the shell does not know the tool, which callers can
    // tell from a tool that ran and printed nothing. The arguments go to the shell as they are, so
    // callers put quotes around paths themselves.
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0)
        return std::nullopt;
    // pclose runs on whichever way the function is left, and not for a null pipe. Error output is
    // joined to the text and the exit status is not looked at, so a tool that fails returns its
    // message as if it were its result.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((tool + " " + arguments + " 2>&1").c_str(), "r"), ::pclose);
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[4096];
    // fread returns 0 at the end of the output, which ends the loop. Appending by count keeps
    // bytes that a C string would cut at a zero.
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        out.append(buffer, got);
    return out;
}

// `text` without white space and without the marks of direction that readers put around
// right-to-left text (U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069).
std::string without_white_space(const std::string& text)
{
    // Text read from a page has line breaks wherever the layout wrapped, so expected strings are
    // compared with the space taken out: "Run make build first." becomes "Runmakebuildfirst.".
    // Other bytes are copied one at a time, which leaves UTF-8 characters whole because the four
    // white space bytes do not occur inside longer sequences.
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == ' ' || c == '\n' || c == '\t' || c == '\f')
            continue;
        // The marks are three bytes in UTF-8: U+200E is e2 80 8e and U+202A is e2 80 aa. Adding 2
        // here and 1 in the loop header steps over the whole mark; the length check keeps the
        // third byte within the text.
        if (text.compare(at, 2, "\xe2\x80") == 0 && at + 2 < text.size()) {
            const auto third = static_cast<unsigned char>(text[at + 2]);
            if (third == 0x8e || third == 0x8f || (third >= 0xaa && third <= 0xae)) {
                at += 2;
                continue;
            }
        }
        // The isolating marks are under the next middle byte: U+2066 is e2 81 a6 and U+2069 is e2
        // 81 a9.
        if (text.compare(at, 2, "\xe2\x81") == 0 && at + 2 < text.size()) {
            const auto third = static_cast<unsigned char>(text[at + 2]);
            if (third >= 0xa6 && third <= 0xa9) {
                at += 2;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

// True when `text` begins with a Hebrew or Arabic letter.
bool is_right_to_left(const std::string& text)
{
    // The letters looked for take two bytes each, so a shorter string cannot begin with one.
    if (text.size() < 2)
        return false;
    const auto lead = static_cast<unsigned char>(text[0]);
    // The first byte of a two-byte sequence is enough to decide: Hebrew U+05E9 begins with d7 and
    // Arabic U+0627 with d8. Only the first character counts, so an English sentence with a Hebrew
    // word in it gives false.
    return lead >= 0xd6 && lead <= 0xdb; // U+0580 to U+06FF, Hebrew and Arabic among them
}

// Runs one document per case through the whole export and then looks at the result from several
// sides: its text, its raw bytes, its pictures, its fonts and its right margin.
TEST_F(PdfExportCommandTest, RealDocumentsExportWhole)
{
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> text;          // comes back from the PDF, in the order given
        std::vector<std::string> fonts;         // among the embedded fonts' names: the family's and the code face's
        bool other_fonts = false;               // a font of the machine's beside them too (which one, the machine's set-up decides)
        std::vector<std::string> never_in_file; // neither in the text nor anywhere in the bytes
        std::size_t pictures = 0;               // drawn as pictures: emoji in colour
    };
    // One word far wider than a line and longer than a page, so it has to be broken many times
    // without losing a letter.
    const std::string long_word(100'000, 'w');
    const std::vector<Case> cases = {
        {"every script is drawn",
         "Greek \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac, Russian \u0420\u0443\u0441\u0441\u043a\u0438\u0439.\n\n"
         "Hebrew \u05e2\u05d1\u05e8\u05d9\u05ea\n\nArabic \u0627\u0644\u0639\u0631\u0628\u064a\u0629\n\n"
         "Chinese \u4e2d\u6587\u6c49\u5b57\n\nDevanagari \u0939\u093f\u0928\u094d\u0926\u0940\n",
         {"Greek\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", "Russian\u0420\u0443\u0441\u0441\u043a\u0438\u0439",
          "\u05e2\u05d1\u05e8\u05d9\u05ea", "\u0627\u0644\u0639\u0631\u0628\u064a\u0629",
          "Chinese\u4e2d\u6587\u6c49\u5b57", "\u0939\u093f\u0928\u094d\u0926\u0940"},
         {"LiberationSans"},
         true,
         {}},
        {"the scripts of East and South-East Asia are drawn",
         "Japanese \u65e5\u672c\u8a9e\u3072\u3089\u304c\u306a \u30ab\u30bf\u30ab\u30ca\n\n"
         "Korean \ud55c\uad6d\uc5b4\n\nThai \u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22\n",
         {"Japanese\u65e5\u672c\u8a9e\u3072\u3089\u304c\u306a\u30ab\u30bf\u30ab\u30ca", "Korean\ud55c\uad6d\uc5b4",
          "Thai\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22"},
         {"LiberationSans"},
         true,
         {}},
        {"emoji are drawn in colour", "Smile \U0001F642, party \U0001F389 and thumbs \U0001F44D.\n",
         {"Smile", "party", "andthumbs"},
         {"LiberationSans"},
         false,
         {},
         3},
        {"code is set in the code face",
         "Run `make build` first.\n\n```\nfor (int i = 0; i < 3; ++i)\n    go(i);\n```\n",
         {"Runmakebuildfirst.", "for(inti=0;i<3;++i)go(i);"},
         {"LiberationSans", "LiberationMono"},
         false,
         {}},
        {"nothing live is carried over",
         "<script>alert('script ran')</script>\n\n[run me](javascript:alert(1)) and [web](https://example.com/page)\n\n"
         "<img src=\"https://example.org/tracker.png\" alt=\"remote picture\">\n\n"
         "<iframe src=\"https://example.net/frame\"></iframe>\n\nThe end.\n",
         {"runmeandweb", "remotepicture", "Theend."},
         {"LiberationSans"},
         false,
         {"script ran", "javascript", "/JavaScript", "/JS ", "/Launch", "example.org", "example.net"}},
        {"a long word breaks within the text width", "# " + long_word + "\n\n" + long_word + " tail\n",
         {long_word, long_word + "tail"},
         {"LiberationSans", "LiberationSans-Bold"},
         false,
         {}},
    };
    // Read once, as the list serves all the cases. If it were empty, the font check below would
    // fail for every name.
    const std::set<std::string> installed = installed_font_names();
    ASSERT_FALSE(installed.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No warning: every character was drawn by a font that has it.
        const auto bytes = exported(json{{"content", c.content}, {"title", "t"}, {"includeMetadata", false}});
        const auto pdf = testing::read_pdf(bytes);
        ASSERT_TRUE(pdf.valid) << pdf.error;
        const auto path = m_home / "case.pdf";
        testing::write_bytes(path, bytes);
        // pdftotext where it is installed, poppler's own reading beside it in any case.
        // poppler-glib gives right-to-left text in the order it is drawn, so only pdftotext, which
        // gives it back in reading order, is asked for it.
        struct Reading {
            std::string text;
            bool reads_right_to_left = false;
        };
        // The second reading is added when pdftotext is there. Without it the expected strings
        // that begin with Hebrew or Arabic are passed over and the others are still checked.
        std::vector<Reading> texts = {{without_white_space(pdf.all_text()), false}};
        if (auto extracted = poppler_tool("pdftotext", "'" + path.string() + "' -"))
            texts.push_back({without_white_space(*extracted), true});
        for (const auto& [text, reads_right_to_left] : texts) {
            std::size_t at = 0;
            for (const auto& expected : c.text) {
                if (is_right_to_left(expected) && !reads_right_to_left)
                    continue;
                const auto found = text.find(without_white_space(expected), at);
                EXPECT_NE(found, std::string::npos) << expected.substr(0, 80) << " in " << text.substr(0, 400);
                // Searching on from one byte after the hit enforces the order but lets hits
                // overlap. In the long-word case the stripped text runs 200,000 letters together:
                // the first search hits at 0 and the second, for the word with "tail", at 100,000.
                // A miss leaves the position alone, so the remaining strings still get a fair
                // search.
                if (found != std::string::npos)
                    at = found + 1;
            }
            // The forbidden words lose their spaces too, since the text has none: "script ran" is
            // looked for as "scriptran".
            for (const auto& never : c.never_in_file)
                EXPECT_EQ(text.find(without_white_space(never)), std::string::npos) << never;
        }
        // Streams inside a PDF are usually compressed, so the raw bytes and the extracted text are
        // both searched. The bytes show actions and addresses that are not drawn, the text shows
        // words that are.
        const std::string raw(bytes.begin(), bytes.end());
        for (const auto& never : c.never_in_file)
            EXPECT_EQ(raw.find(never), std::string::npos) << never;
        // The expected count is zero unless a case sets it. For the case with a remote picture
        // this means that nothing is drawn for it and its alternative text appears instead.
        EXPECT_EQ(pdf.pictures.size(), c.pictures);
        // The fonts: each embedded, each one the machine has; pdffonts names the same ones.
        const auto names = font_names(pdf);
        for (const auto& font : pdf.fonts)
            EXPECT_TRUE(font.embedded) << font.name;
        for (const auto& name : names)
            EXPECT_TRUE(installed.contains(name)) << name << " is no font of this machine";
        for (const auto& font : c.fonts)
            EXPECT_NE(std::find(names.begin(), names.end(), font), names.end()) << font;
        // Matching by prefix lets the bold and italic faces count as the family's own. The
        // comparison works in both directions: a stray fallback font in a plain document fails
        // just as a missing one in a Chinese document does. Colour emoji are pictures and add no
        // font.
        const bool has_other = std::any_of(names.begin(), names.end(), [](const std::string& name) {
            return !name.starts_with("LiberationSans") && !name.starts_with("LiberationMono");
        });
        EXPECT_EQ(has_other, c.other_fonts) << ::testing::PrintToString(names);
        if (auto listed = poppler_tool("pdffonts", "'" + path.string() + "'")) {
            for (const auto& name : names)
                EXPECT_NE(listed->find(name), std::string::npos) << name << " in " << *listed;
        }
        // No line reaches past the right margin.
        EXPECT_LE(pdf.text_right, pdf.page_width - 20 * 72 / 25.4 + 1.0);
    }
}

// `text` without the marks of direction readers put around right-to-left text, its runs of white
// space one space each.
std::string words_of(const std::string& text)
{
    // Unlike without_white_space this keeps one space between words, because the test using it
    // must notice a word cut in two or two run together.
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        // A mark is dropped without touching what was written before it, so a space, a mark and
        // another space still come out as one space.
        if (text.compare(at, 2, "\xe2\x80") == 0 && at + 2 < text.size()) {
            const auto third = static_cast<unsigned char>(text[at + 2]);
            if (third == 0x8e || third == 0x8f || (third >= 0xaa && third <= 0xae)) {
                at += 2;
                continue;
            }
        }
        if (c == ' ' || c == '\n' || c == '\t' || c == '\f') {
            // White space at the very start is dropped and a run at the end leaves one space.
            // Neither matters to callers, who search for a line inside the result.
            if (!out.empty() && out.back() != ' ')
                out.push_back(' ');
            continue;
        }
        out.push_back(c);
    }
    return out;
}

TEST_F(PdfExportCommandTest, RightToLeftWordsReadBackAsWritten)
{
    // pdftotext reads each line back word for word: no word cut where a letter does not join the
    // next, none run into its neighbour.
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> lines;
    };
    // Where a line mixes directions or comes from a table, its parts are listed separately. Each
    // is searched for from the start of the text, so their order on the page is left open and only
    // the words within a part must follow one another.
    const std::vector<Case> cases = {
        {"Arabic", "\u0647\u0630\u0647 \u0641\u0642\u0631\u0629 \u062b\u0627\u0646\u064a\u0629 \u0648\u0627\u062d\u062f "
                   "\u0627\u062b\u0646\u0627\u0646\n",
         {"\u0647\u0630\u0647 \u0641\u0642\u0631\u0629 \u062b\u0627\u0646\u064a\u0629 \u0648\u0627\u062d\u062f "
          "\u0627\u062b\u0646\u0627\u0646"}},
        {"Arabic with a ligature", "\u0644\u0627 \u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645\n",
         {"\u0644\u0627 \u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645"}},
        {"Hebrew", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u05d6\u05d5\u05d4\u05d9 \u05e9\u05d5\u05e8\u05d4\n",
         {"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u05d6\u05d5\u05d4\u05d9 \u05e9\u05d5\u05e8\u05d4"}},
        {"an Arabic word in an English sentence", "The word \u0645\u0631\u062d\u0628\u0627 means hello.\n",
         {"\u0645\u0631\u062d\u0628\u0627", "The word", "means hello."}},
        {"an Arabic table cell", "| \u0627\u0633\u0645 | \u0642\u064a\u0645\u0629 |\n| --- | --- |\n| \u0648\u0627\u062d\u062f | 1 |\n",
         {"\u0648\u0627\u062d\u062f", "\u0627\u0633\u0645", "\u0642\u064a\u0645\u0629"}},
    };
    const std::set<std::string> installed = installed_font_names();
    ASSERT_FALSE(installed.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No warning: every character was drawn by a font that has it.
        const auto bytes = exported(json{{"content", c.content}, {"title", "t"}, {"includeMetadata", false}});
        const auto path = m_home / "words.pdf";
        testing::write_bytes(path, bytes);
        const auto text = poppler_tool("pdftotext", "'" + path.string() + "' -");
        // The tool is required here, while RealDocumentsExportWhole does without it: the other
        // reader gives right-to-left text in drawing order, which could not answer this question.
        ASSERT_TRUE(text) << "pdftotext comes with poppler-utils (scripts/setup test)";
        const std::string read = words_of(*text);
        for (const auto& line : c.lines)
            EXPECT_NE(read.find(line), std::string::npos) << line << " in " << read;
    }
}

// Finds the box of the first list marker on the page and checks which half it is in.
TEST_F(PdfExportCommandTest, AListItemWrittenRightToLeftHasItsMarkerAtTheRight)
{
    struct Case {
        const char* what;
        std::string content;
        std::string marker;
        bool at_the_right = false;
    };
    // The last case contains Hebrew but begins in English, and its marker must stay at the left:
    // one right-to-left word is not enough to turn an item round.
    const std::vector<Case> cases = {
        {"Hebrew bullets", "- \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd\n- \u05e9\u05e0\u05d9\n", "\u2022", true},
        {"Arabic numbers", "1. \u0648\u0627\u062d\u062f\n2. \u0627\u062b\u0646\u0627\u0646\n", "1.", true},
        {"English bullets", "- English item\n- Another\n", "\u2022", false},
        {"an English item with a Hebrew word", "- The word \u05e9\u05dc\u05d5\u05dd\n", "\u2022", false},
    };
    const std::set<std::string> installed = installed_font_names();
    ASSERT_FALSE(installed.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No warning: every character was drawn by a font that has it.
        const auto bytes = exported(json{{"content", c.content}, {"title", "t"}, {"includeMetadata", false}});
        const auto path = m_home / "list.pdf";
        testing::write_bytes(path, bytes);
        // pdftotext -bbox lists each word with its box: the marker's left edge against the middle
        // of the page (the items are short, so the text stays on its own side).
        const auto boxes = poppler_tool("pdftotext", "-bbox '" + path.string() + "' -");
        ASSERT_TRUE(boxes) << "pdftotext comes with poppler-utils (scripts/setup test)";
        // The end of the opening tag is part of the search, so the marker must be the whole word:
        // "1." does not match a word such as "11.". The first hit is the marker of the first item.
        const std::string tail = "\">" + c.marker + "</word>";
        const auto word_end = boxes->find(tail);
        ASSERT_NE(word_end, std::string::npos) << *boxes;
        // The box stands in the tag before the word, so searching backwards from the word finds
        // its own xMin and not that of a later word.
        const auto x_min = boxes->rfind("xMin=\"", word_end);
        ASSERT_NE(x_min, std::string::npos);
        // The 6 is the length of xMin=" and takes the search to the first digit; stod then stops
        // at the closing quote.
        const double x = std::stod(boxes->substr(x_min + 6));
        // Half the width of an A4 page in points, 297.5. The marker's left edge needs to be on the
        // right side of it for right-to-left items and not for the others.
        const double page_middle = 595.0 / 2;
        EXPECT_EQ(x > page_middle, c.at_the_right) << "the marker begins at " << x;
    }
}

TEST_F(PdfExportCommandTest, CharactersNoFontHasShowAsBoxesAndAreNamed)
{
    // Code points of the last private use plane, which no font has, beside drawn words: the PDF is
    // made all the same, and its warning names the first ten by code point. Controls, format
    // characters and white space are no letters and never counted.
    std::string eleven;
    // Builds the UTF-8 by hand. The first byte is fixed at F4, which holds for U+100000 to
    // U+10FFFF; U+10FFF0 becomes f4 8f bf b0. Both ends of the range are included, which makes
    // eleven characters, one more than the warning names.
    for (char32_t code = 0x10FFF0; code <= 0x10FFFA; ++code) {
        char utf8[5] = {static_cast<char>(0xF4), static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
                        static_cast<char>(0x80 | ((code >> 6) & 0x3F)), static_cast<char>(0x80 | (code & 0x3F)), 0};
        eleven += utf8;
    }
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> text;
        std::vector<std::string> warnings;
    };
    // The first case writes U+10FFFD before U+10FFFC, while the warning lists them by code point.
    // The wording changes with the number: one character "shows as a box", several "show as
    // boxes", and with eleven the last becomes "and 1 more".
    const std::vector<Case> cases = {
        {"two characters",
         "Drawn a, then \U0010FFFD and \U0010FFFC.\x01\u00ad\u2028\u2060\ufeff\u0085\u200b\n\nA last paragraph.\n",
         {"Drawn a, then", "A last paragraph."},
         {"The characters U+10FFFC \"\U0010FFFC\" and U+10FFFD \"\U0010FFFD\" could not be drawn and show as boxes"}},
        {"one character", "Before \U0010FFFD after.\n", {"Before", "after."},
         {"The character U+10FFFD \"\U0010FFFD\" could not be drawn and shows as a box"}},
        {"eleven characters, ten named", "Many: " + eleven + " end.\n", {"Many:", "end."},
         {"The characters U+10FFF0 \"\U0010FFF0\", U+10FFF1 \"\U0010FFF1\", U+10FFF2 \"\U0010FFF2\", "
          "U+10FFF3 \"\U0010FFF3\", U+10FFF4 \"\U0010FFF4\", U+10FFF5 \"\U0010FFF5\", U+10FFF6 \"\U0010FFF6\", "
          "U+10FFF7 \"\U0010FFF7\", U+10FFF8 \"\U0010FFF8\", U+10FFF9 \"\U0010FFF9\" and 1 more could not be "
          "drawn and show as boxes"}},
        {"only controls and format characters", "Plain\x01\u00ad\u2060\ufeff\u200b words.\n", {"Plain"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // exported() would fail on the expected warnings, so the variant that returns them is
        // used.
        const auto answer = exported_with_warnings(json{{"content", c.content}, {"title", "t"}, {"includeMetadata", false}});
        // The lists are compared whole, so a second warning or one in the case without expected
        // warnings fails too.
        EXPECT_EQ(answer.warnings, c.warnings);
        const auto pdf = testing::read_pdf(answer.pdf);
        ASSERT_TRUE(pdf.valid) << pdf.error;
        const std::string all = pdf.all_text();
        for (const auto& expected : c.text)
            EXPECT_NE(all.find(expected), std::string::npos) << expected << " in " << all;
    }
}

TEST_F(PdfExportCommandTest, ArgumentsAreCheckedBeforeAnything)
{
    // includeMetadata is left out, which is enough for a refusal. The home folder is new, so a
    // fonts folder found afterwards could only come from this call having started work.
    const auto answer = export_pdf(json{{"content", "x"}, {"title", "t"}});
    ASSERT_FALSE(answer.ok);
    EXPECT_FALSE(std::filesystem::exists(fonts_folder()));
}

// Needs no App, so it is a plain TEST: it reads the list of libraries that the built program asks
// the loader for.
TEST(PdfExportProgram, TheProgramLinksNoneOfTheRenderersLibraries)
{
    // The renderer is a module opened at the first PDF export: a launch loads none of it.
    const char* binary = std::getenv("OSTREL_BINARY");
    // The path of the program comes from the environment, so whatever runs the tests has to set
    // OSTREL_BINARY.
    ASSERT_NE(binary, nullptr);
    const std::string command = std::string("readelf -d '") + binary + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_TRUE(pipe);
    std::string needed;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
        needed += buffer;
    // Without this check the loop below would pass on empty output, for instance when readelf is
    // not installed or the path is wrong.
    ASSERT_NE(needed.find("NEEDED"), std::string::npos);
    // The names are matched as beginnings, so the version at the end does not matter and
    // "libpango" covers libpangocairo too. readelf shows the libraries the program itself names,
    // not those that they need in turn.
    for (const char* library : {"libpango", "libcairo", "libharfbuzz", "libfontconfig", "libpng", "libjpeg", "libtoml"})
        EXPECT_EQ(needed.find(library), std::string::npos) << library;
}

} // namespace
} // namespace ostrel
