// The import and preview commands through the dispatcher with JSON arguments on real files: an
// HTML import with every preview key, the table of refusals, the grant of the target, pictures
// staged and committed, and the time-out with an injected slow converter.

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <regex>

#include <gtest/gtest.h>

#include "convert/import/import_commands.hpp"
#include "convert/staging/import_staging.hpp"
#include "convert_fixture.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "support/log_capture.hpp"
#include "util/content_hash.hpp"

namespace ostrel::convert {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// Gives a file the wanted length without writing its contents, so size limits can be tested
// without filling 50 MB of disk. The assertions return from this helper only; a caller goes on
// after a failure here.
void make_sparse(const fs::path& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

class ImportCommandTest : public testing::ConvertTest {
protected:
    // Registers hooks with the test's own converter, and if wanted a shorter time limit, with the
    // app's services. Call it before the command that should use them; the source files can then
    // hold anything, as the converters given here never read them.
    void use_converter(MarkdownConverter converter, std::chrono::milliseconds limit = kConversionTimeLimit)
    {
        app->services().manage(std::make_shared<ConversionHooks>(ConversionHooks{limit, std::move(converter)}));
    }
};

TEST_F(ImportCommandTest, AnHtmlImportAnswersEveryPreviewKeyInOrder)
{
    // Some plain letters are written as \x61 and \x63 because a hex escape takes in as many hex
    // digits as follow it: "\x82ac" would be read as one oversized escape. The script element is
    // there to show that its text does not reach the content.
    const auto source = home.write("elsewhere/Najem.html",
                                   "<html><head><title> Umowa najmu </title></head><body><h1>Umowa najmu lokalu</h1>"
                                   "<p>Strony zawieraj\xC4\x85 umow\xC4\x99 najmu. Najemca p\xC5\x82\x61\x63i czynsz co miesi\xC4\x85\x63.</p><script>steal()</script></body></html>");
    // Must come before the import: the grant checked at the end of this test depends on the source
    // having been opened by a gesture.
    guard->record_open_gesture(source);
    // A plain json object sorts its keys, so their order can be seen only in the ordered form; the
    // copy below serves the comparisons by value.
    const nlohmann::ordered_json ordered = ok_ordered("convert_for_import", {{"path", source.string()}});
    const json preview = ordered;

    std::vector<std::string> keys;
    for (const auto& [key, value] : ordered.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"title", "content", "frontmatter", "source_format", "source_path", "warnings",
                                              "document_id", "suggested_target_path", "import_id"}));
    // The title comes from the title element with its outer spaces trimmed, not from the longer
    // heading, which stays in the content.
    EXPECT_EQ(preview["title"], "Umowa najmu");
    EXPECT_EQ(preview["content"], "# Umowa najmu lokalu\n\nStrony zawieraj\xC4\x85 umow\xC4\x99 najmu. Najemca p\xC5\x82\x61\x63i "
                                  "czynsz co miesi\xC4\x85\x63.");
    EXPECT_EQ(preview["source_format"], "html");
    EXPECT_EQ(preview["source_path"], source.string());
    EXPECT_EQ(preview["warnings"], json::array());
    EXPECT_EQ(preview["suggested_target_path"], (outside() / "Najem.md").string());
    // Without pictures nothing is staged, so there is no id to commit later.
    EXPECT_TRUE(preview["import_id"].is_null());

    const std::string frontmatter = preview["frontmatter"];
    // The preview hands over frontmatter and content separately. Joining and parsing them shows
    // that together they form a document the program can read back, with the same id that the
    // preview announced.
    auto parsed = parse_frontmatter(frontmatter + "\n" + std::string(preview["content"]));
    ASSERT_TRUE(parsed) << parsed.error().message() << "\n" << frontmatter;
    EXPECT_EQ(parsed->frontmatter.id, preview["document_id"]);
    EXPECT_TRUE(std::regex_match(std::string(preview["document_id"]), std::regex("doc_[0-9a-f]{12}")));
    EXPECT_EQ(parsed->frontmatter.title, "Umowa najmu");
    EXPECT_EQ(parsed->frontmatter.source, "import");
    EXPECT_EQ(parsed->frontmatter.source_file, "Najem.html");
    EXPECT_TRUE(parsed->frontmatter.converted);
    ASSERT_TRUE(parsed->frontmatter.ostrel);
    // The markup declares neither a document type nor a language, so both values have to be worked
    // out by the import.
    EXPECT_EQ(parsed->frontmatter.ostrel->document_type, "contract");
    EXPECT_EQ(parsed->frontmatter.ostrel->language, "pl");

    EXPECT_TRUE(guard->is_write_allowed(outside() / "Najem.md")) << "the source was opened, so its copy may be written";
    // Importing the same unchanged file again gives another id, so the id cannot be used to
    // recognise a source that was imported before.
    EXPECT_NE(ok("convert_for_import", {{"path", source.string()}})["document_id"], preview["document_id"]);
}

TEST_F(ImportCommandTest, ASourceNotOpenedByAGestureConvertsWithoutAGrant)
{
    const auto source = home.write("elsewhere/plain.htm", "<p>x</p>");
    // The capture has to exist before the command runs, or the message about the missing gesture
    // would not be recorded.
    testing::LogCapture log;
    const json preview = ok("convert_for_import", {{"path", source.string()}});
    EXPECT_EQ(preview["content"], "x");
    EXPECT_FALSE(preview["frontmatter"].get<std::string>().find("ostrel:") != std::string::npos)
        << "no type and no language: no memory block";
    EXPECT_FALSE(log.contains("Layer 0 bootstrap"));
    EXPECT_TRUE(log.contains("convert_for_import: plain.htm was not opened by a gesture; the sibling target is not granted"));
    // The import itself succeeds and only the right to write the copy is withheld, in contrast to
    // the opened source in the test before.
    EXPECT_FALSE(guard->is_write_allowed(outside() / "plain.md"));
}

TEST_F(ImportCommandTest, Refusals)
{
    // 50 × 1,048,576 is 52,428,800 bytes, the largest size accepted. A .doc file suits both sides
    // of the limit: at the limit it passes the size check and meets the refusal of its format, and
    // one byte more stops it earlier with the size message, where the excess is too small to show
    // and reads 50.0 MB.
    make_sparse(workspace() / "exact.doc", 52'428'800);
    make_sparse(workspace() / "over.doc", 52'428'801);
    home.write("workspace/old.doc", "x");
    home.write("workspace/slides.pages", "x");
    home.write("workspace/report.docx", "x");
    home.write("workspace/README", "x");
    home.write("workspace/.gitignore", "x");
    // The page declares UTF-8, but a lone \xE9 followed by "<" is an incomplete sequence, so the
    // import is refused instead of replacing or dropping the character.
    home.write("workspace/legacy.html", "<meta charset=\"utf-8\"><p>caf\xE9</p>");
    home.write("workspace/full.html", "<p>x</p>");
    home.write("workspace/full.md", "x");
    // Together with full.md these files take all 99 names the search tries: the bare name first,
    // then the suffixes -2 to -99.
    for (int number = 2; number <= 99; ++number)
        home.write("workspace/full-" + std::to_string(number) + ".md", "x");
    // The link has an importable extension and lies in the workspace, so only a check of the file
    // it points to can refuse it.
    fs::create_symlink(data_dir() / "settings.yaml", workspace() / "settings.html");

    struct Case {
        const char* name;
        fs::path path;
        std::string message;
    };
    const std::string legacy = "Legacy .doc format is not supported. Please save the file as .docx in Word first, then import the .docx file.";
    const std::string read_refusal = "Refusing to read a file that the application keeps for itself.";
    // The rows also fix the order of the checks. settings.yaml and ostrel.db have extensions that
    // cannot be imported, yet they get the refusal to read, so protection is decided before the
    // format. A leading dot does not start an extension, which puts .gitignore in the same group
    // as README.
    const Case cases[] = {
        {"missing", workspace() / "missing.html", "File not found: missing.html"},
        {"exactly 50 MiB is accepted", workspace() / "exact.doc", "Conversion failed: " + legacy},
        {"one byte more is refused", workspace() / "over.doc", "File too large (50.0 MB). Maximum supported size is 50 MB."},
        {"legacy", workspace() / "old.doc", "Conversion failed: " + legacy},
        {"unknown extension", workspace() / "slides.pages", "Conversion failed: Unsupported format: pages"},
        {"a DOCX that is not a ZIP archive", workspace() / "report.docx", "Conversion failed: Not a zip archive"},
        {"no extension", workspace() / "README", "Conversion failed: File has no extension"},
        {"leading dot alone", workspace() / ".gitignore", "Conversion failed: File has no extension"},
        {"declared UTF-8 but not", workspace() / "legacy.html", "Conversion failed: stream did not contain valid UTF-8"},
        {"no free name", workspace() / "full.html", "Could not find a free markdown filename next to 'full' (tried up to -99)"},
        {"a protected file", data_dir() / "settings.yaml", read_refusal},
        {"a link to one", workspace() / "settings.html", read_refusal},
        {"the database", data_dir() / "ostrel.db", read_refusal},
    };
    testing::LogCapture log;
    for (const auto& item : cases)
        EXPECT_EQ(refused("convert_for_import", {{"path", item.path.string()}}), item.message) << item.name;
    EXPECT_FALSE(fs::exists(workspace() / "settings.md"));
    // This includes full.html, whose refusal comes from the search for a free name, so that search
    // must also run before the grant.
    EXPECT_FALSE(log.contains("was not opened by a gesture")) << "no refused call got as far as the grant";
    EXPECT_EQ(refused("convert_for_import", json::object()),
              "invalid args `path` for command `convert_for_import`: command convert_for_import missing required key path");
}

TEST_F(ImportCommandTest, PreviewRefusals)
{
    home.write("workspace/a.pdf", "%PDF");
    home.write("workspace/b.docx", "PK");
    // 76,965,478 / 1,048,576 is a hair under 73.4, so the expected "73.4 MB" holds only if the
    // size is rounded; cutting off digits would give 73.3.
    make_sparse(workspace() / "big.odt", 76'965'478);
    fs::create_symlink(data_dir() / "settings.yaml", workspace() / "settings.rtf");
    // The PDF and DOCX rows are refused for their extension, although both formats can be
    // imported: a preview as HTML covers fewer formats than the import does.
    const std::pair<fs::path, std::string> cases[] = {
        {workspace() / "missing.rtf", "File not found: missing.rtf"},
        {workspace() / "a.pdf", "HTML conversion failed: HTML preview not supported for pdf files"},
        {workspace() / "b.docx", "HTML conversion failed: HTML preview not supported for docx files"},
        {workspace() / "big.odt", "File too large (73.4 MB). Maximum supported size is 50 MB."},
        {workspace() / "settings.rtf", "Refusing to read a file that the application keeps for itself."},
    };
    for (const auto& [path, message] : cases)
        EXPECT_EQ(refused("convert_to_html_preview", {{"path", path.string()}}), message) << path;
}

TEST_F(ImportCommandTest, SupportedExtensions)
{
    const nlohmann::ordered_json ordered = ok_ordered("get_supported_extensions", json::object());
    const json lists = ordered;
    std::vector<std::string> keys;
    for (const auto& [key, value] : ordered.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"prose", "import", "data", "code", "all"}));
    // "doc" is listed even though converting it is refused, so that such a file reaches the
    // message that tells the user how to save it.
    EXPECT_EQ(lists["import"], json({"pdf", "docx", "doc", "html", "htm", "rtf", "odt"}));
    // Ends the test on a wrong count, because reading past the end of a constant JSON array is
    // undefined. The four entries checked next show that the combined list is sorted by name and
    // not grouped by kind.
    ASSERT_EQ(lists["all"].size(), 44u);
    EXPECT_EQ(lists["all"][0], "bash");
    EXPECT_EQ(lists["all"][1], "c");
    EXPECT_EQ(lists["all"][2], "cjs");
    EXPECT_EQ(lists["all"][3], "cpp");
}

TEST_F(ImportCommandTest, PicturesAreStagedAndCommittedBesideTheSavedCopy)
{
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "bytes";
    // Stands in for a real DOCX conversion with one picture that can be stored and one that
    // cannot. Capturing png by reference works because it is declared before the converter and
    // lives until the end of the test.
    use_converter([&](const fs::path& path, const CancelFlag&) -> Result<ConversionResult> {
        ConversionResult result{"Pictures", "![](assets/x)", "docx", path.string(), {}, {}};
        ImageCollector collector;
        detect_image_format(collector, png, std::nullopt);
        // These four bytes match no signature, so the format comes from the extension of the
        // source name and ends up in the warning checked below.
        detect_image_format(collector, "EMF?", "word/media/image2.emf");
        // The assets may be moved out before the notes are made, since the sentences are built
        // from the collector's tallies and not from the stored pictures.
        result.images = std::move(collector.assets);
        for (auto& note : image_summary_notes(collector))
            result.warnings.push_back(note);
        return result;
    });
    const auto source = home.write("workspace/pictures.docx", "x");
    const json preview = ok("convert_for_import", {{"path", source.string()}});
    ASSERT_TRUE(preview["import_id"].is_string());
    const std::string id = preview["import_id"];
    EXPECT_EQ(parse_import_id(id).value_or(""), id);
    EXPECT_EQ(preview["warnings"], json({"1 image in a format Ostrel cannot display (EMF) was left out"}));
    EXPECT_TRUE(fs::exists(import_staging_dir(data_dir(), id)));

    const std::string target = preview["suggested_target_path"];
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the commit runs.
    std::ofstream(target) << std::string(preview["frontmatter"]) << std::string(preview["content"]);
    // Answers the number of pictures committed: 1, as the EMF was never stored. The picture lands
    // in an assets folder beside the Markdown file, and the staging folder is gone afterwards.
    EXPECT_EQ(ok("commit_import_assets", {{"importId", id}, {"mdPath", target}}), 1);
    EXPECT_EQ(testing::read_text(workspace() / "assets" / ("img-" + sha256_hex(png).substr(0, 12) + ".png")), png);
    EXPECT_FALSE(fs::exists(import_staging_dir(data_dir(), id)));
}

TEST_F(ImportCommandTest, AStagingFailureLeavesTheImportStanding)
{
    use_converter([](const fs::path& path, const CancelFlag&) -> Result<ConversionResult> {
        ConversionResult result{"Bad", "text", "pdf", path.string(), {"converter note"}, {}};
        // Two names have the proper form and the third does not. One bad name fails the staging as
        // a whole, which is why the warning below speaks of 3 images and not of 1.
        for (const char* name : {"img-0123456789ab.png", "img-0123456789ab.gif", "not-an-asset.png"})
            result.images.push_back({name, "x"});
        return result;
    });
    testing::LogCapture log;
    const json preview = ok("convert_for_import", {{"path", home.write("workspace/bad.pdf", "x").string()}});
    // The text is still answered, but without an id, so there is nothing for a later commit to
    // refer to. The converter's own warning stays in front of the one about staging.
    EXPECT_TRUE(preview["import_id"].is_null());
    EXPECT_EQ(preview["warnings"], json({"converter note", "3 image(s) could not be prepared for saving and will be missing"}));
    EXPECT_TRUE(log.contains("[Import] asset staging failed: refusing to stage a non-asset file name"));
    // The two well-formed pictures must not stay behind either: a failed staging leaves no folder.
    EXPECT_TRUE(list_import_staging(data_dir()).empty());
}

TEST_F(ImportCommandTest, ATimeOutAnswersAtOnceAndCancelsTheConversion)
{
    // Both promises are shared with the converter because it keeps running after the command has
    // answered, and it must not depend on variables of a test that may already have ended.
    auto saw_cancel = std::make_shared<std::promise<bool>>();
    auto release = std::make_shared<std::promise<void>>();
    use_converter(
        [saw_cancel, release](const fs::path& path, const CancelFlag& cancel) -> Result<ConversionResult> {
            // Holds the pool thread until the test lets it go: an answer that waited for the
            // work could not come before that.
            release->get_future().wait_for(10s);
            // Read only after the release, so the value shows what the command did to the flag
            // when its 50 ms ran out.
            saw_cancel->set_value(cancel->load());
            return ConversionResult{"Late", "late", "docx", path.string(), {}, {}};
        },
        50ms);
    const auto source = home.write("workspace/slow.docx", "x");
    EXPECT_EQ(refused("convert_for_import", {{"path", source.string()}}), "Conversion timed out: the file may be too large or complex");
    // Has to follow the refusal above and precede the wait below: released earlier, the converter
    // could finish within its limit, and left unreleased it would sit out its own 10 seconds.
    release->set_value();
    auto seen = saw_cancel->get_future();
    // The bounded wait turns a converter that never reports into a failed test instead of one that
    // hangs, and get() is reached only once a value is there.
    ASSERT_EQ(seen.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(seen.get()) << "the command set the cancel flag when it stopped waiting";
    EXPECT_FALSE(fs::exists(workspace() / "slow.md"));
}

} // namespace
} // namespace ostrel::convert
