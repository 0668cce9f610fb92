// view_image as the chat turn calls it, on real image files in a temporary workspace: the
// reference check against the document, the two bases, links out of the workspace, types, sizes,
// signatures, and the images already shown in the turn.

#include <filesystem>

#include <gtest/gtest.h>

#include "chat_tools/image_path.hpp"
#include "chat_tools/outside_tools_fixture.hpp"
#include "util/base64.hpp"

namespace ostrel::chat_tools {
namespace {

// Builds the start of a PNG: the 8-byte signature, the IHDR length and name, then width and height
// as 4-byte big-endian numbers, so a width of 10 becomes 00 00 00 0A. That makes 24 bytes, padded
// with zeros to the size asked for; a smaller size would cut the dimensions off.
std::string png(std::uint32_t width, std::uint32_t height, std::size_t size)
{
    // The length is given because the literal contains NUL bytes, at the first of which a plain
    // conversion would stop.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((value >> shift) & 0xFF);
    bytes.resize(size, '\0');
    return bytes;
}

// Only the opening markers are real; the rest is filler without a frame header, so no dimensions
// can be read from it and the result text shows none.
std::string jpeg(std::size_t size)
{
    std::string bytes("\xFF\xD8\xFF\xE0", 4);
    bytes.resize(size, 'j');
    return bytes;
}

// Embeds one image for nearly every case below. Two are deliberately not embedded in Markdown
// form: the scan.png beside the document, and html.png, which appears only in an img tag.
const std::string kDocument = "# Notes\n\n"
                              "![scan](../assets/scan.png) ![root](assets/scan.png) ![photo](my%20photo.jpg)\n"
                              "![shout](photo.JPG) ![anim](anim.gif) ![web](pic.webp) ![fits](fits.png) ![big](big.png)\n"
                              "![bad](bad.png) ![bmp](photo.bmp) ![none](noext) ![gone](missing.png)\n"
                              "![up](../../outside.png) ![link](link.png) ![slash](a\\b.png)\n"
                              "![url](http://example.org/a.png) ![data](data:image/png;base64,AAAA)\n"
                              "![c](C:/x.png) ![net](\\\\\\\\server\\share\\x.png) ![home](~/x.png) ![abs](/x.png)\n"
                              "<img src=\"html.png\">\n";

// The workspace is a folder inside home, so a file written directly into home, such as
// outside.png, exists on disk but lies outside the workspace.
class ViewImageTest : public testing::OutsideToolsTest {
protected:
    ViewImageTest()
    {
        std::filesystem::create_directories(workspace / "notes");
        std::filesystem::create_directories(workspace / "assets");
        home.write("workspace/notes/doc.md", kDocument);
        // 1536 bytes are exactly 1.5 KB and are reported as 2 KB, while the 511 bytes of my
        // photo.jpg are reported as 0 KB: sizes are rounded to the nearest KB.
        home.write("workspace/assets/scan.png", png(10, 20, 1536));
        home.write("workspace/notes/scan.png", png(1, 1, 100)); // on disk, but the document does not embed it
        home.write("workspace/notes/my photo.jpg", jpeg(511));
        home.write("workspace/notes/photo.JPG", jpeg(2048));
        // GIF stores width and height as 2-byte little-endian numbers straight after the
        // signature, here 2 and 3.
        home.write("workspace/notes/anim.gif", std::string("GIF89a\x02\x00\x03\x00", 10) + std::string(20, 'g'));
        home.write("workspace/notes/pic.webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16));
        // 3145728 is 3 * 1024 * 1024, exactly the limit and still allowed; big.png below is one
        // byte longer and is refused.
        home.write("workspace/notes/fits.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3145728 - 8, 'p'));
        home.write("workspace/notes/big.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3145729 - 8, 'p'));
        // JPEG bytes under a .png name: the extension is supported, but the signature does not
        // match it.
        home.write("workspace/notes/bad.png", jpeg(64));
        home.write("workspace/notes/photo.bmp", "BM");
        // A proper PNG without an extension. It is refused, because the type is taken from the
        // name and the content is only checked against it.
        home.write("workspace/notes/noext", png(1, 1, 40));
        // The backslash is an ordinary character here, part of one file name in notes, not a
        // separator.
        home.write("workspace/notes/a\\b.png", png(3, 4, 64));
        home.write("outside.png", png(5, 5, 64));
        home.write("html.png", png(5, 5, 64));
        // The link itself lies in the workspace and only its target does not, so the refusal
        // depends on resolving the link.
        std::filesystem::create_symlink(home / "outside.png", workspace / "notes" / "link.png");
        working_copy.content = kDocument;
        document_path = (workspace / "notes" / "doc.md").string();
        workspace_roots = {workspace.string()};
    }
};

// Each row must give its exact text, be marked as an error and carry no image.
TEST_F(ViewImageTest, EveryRefusalNamesWhatWasAsked)
{
    struct Row {
        std::string input;
        std::string text;
    };
    const std::string relative = "Image path must be relative to the document or workspace";
    const std::string urls = "Only workspace file paths can be viewed, not URLs";
    const std::string not_referenced =
        "This image is not referenced by the document; only images embedded in it (![\u2026](path)) can be viewed: ";
    // The order of the checks shows in some rows. The scan.png beside the document exists, yet is
    // refused as not referenced. The path ../../outside.png leads to a real file but climbs out of
    // the workspace by its text, and so counts as not found, whereas link.png is found and then
    // refused for where it leads.
    const Row rows[] = {
        {R"({"file":"x.png"})", "Missing required argument: path"},
        {R"({"path":"scan.png"})", not_referenced + "scan.png"},
        {R"({"path":"html.png"})", not_referenced + "html.png"},
        {R"({"path":"http://example.org/a.png"})", urls},
        {R"({"path":"data:image/png;base64,AAAA"})", urls},
        {R"({"path":"C:/x.png"})", relative},
        {R"({"path":"\\\\server\\share\\x.png"})", relative},
        {R"({"path":"~/x.png"})", relative},
        {R"({"path":"/x.png"})", relative},
        {R"({"path":"missing.png"})", "Image not found in the workspace: missing.png"},
        {R"({"path":"../../outside.png"})", "Image not found in the workspace: ../../outside.png"},
        {R"({"path":"link.png"})", "Image is outside the workspace and cannot be viewed: link.png"},
        {R"({"path":"big.png"})", "Image exceeds the 3 MB limit and cannot be viewed: big.png"},
        {R"({"path":"bad.png"})", "File does not look like a valid image of its declared type: bad.png"},
        {R"({"path":"photo.bmp"})", "Unsupported image type (png/jpg/jpeg/webp/gif only): photo.bmp"},
        {R"({"path":"noext"})", "Unsupported image type (png/jpg/jpeg/webp/gif only): noext"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        const auto outcome = call("view_image", row.input);
        EXPECT_EQ(outcome.text, row.text);
        EXPECT_TRUE(outcome.is_error);
        EXPECT_FALSE(outcome.image);
    }
    // A refusal must not record the image as shown, or a later valid request would be told that it
    // is already above.
    EXPECT_TRUE(shown_images.empty());

    // The same fits.png is embedded and viewable from the usual document path, so in both calls
    // below only the document's location causes the refusal: first a path outside every root, then
    // no path at all.
    document_path = (home / "elsewhere" / "doc.md").string();
    EXPECT_EQ(call("view_image", R"({"path":"fits.png"})").text, "The document is outside every workspace folder");
    document_path.reset();
    EXPECT_EQ(call("view_image", R"({"path":"fits.png"})").text,
              "The document has no file on disk yet, so relative image paths cannot be resolved");
}

TEST_F(ViewImageTest, ReferencedImagesAreShown)
{
    // An empty text marks a row whose image an earlier row has already shown, so the order of the
    // rows matters.
    struct Row {
        std::string path;
        std::string text;
        std::string media_type;
        std::filesystem::path file;
    };
    const Row rows[] = {
        {"../assets/scan.png", "Viewing image ../assets/scan.png (2 KB, 10 \u00d7 20 px)", "image/png",
         workspace / "assets" / "scan.png"},
        {"assets/scan.png", "", "", {}}, // the same file through the workspace root: shown above
        {"my photo.jpg", "Viewing image my photo.jpg (0 KB)", "image/jpeg", workspace / "notes" / "my photo.jpg"},
        {"photo.JPG", "Viewing image photo.JPG (2 KB)", "image/jpeg", workspace / "notes" / "photo.JPG"},
        {"anim.gif", "Viewing image anim.gif (0 KB, 2 \u00d7 3 px)", "image/gif", workspace / "notes" / "anim.gif"},
        {"pic.webp", "Viewing image pic.webp (0 KB)", "image/webp", workspace / "notes" / "pic.webp"},
        {"fits.png", "Viewing image fits.png (3072 KB)", "image/png", workspace / "notes" / "fits.png"},
        {"a\\b.png", "Viewing image a\\b.png (0 KB, 3 \u00d7 4 px)", "image/png", workspace / "notes" / "a\\b.png"},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // Each call has its own id, so the check of shown_images below can tell which call showed
        // the image.
        const std::string id = "call-" + std::to_string(++number);
        const auto outcome = call("view_image", nlohmann::json{{"path", row.path}}.dump(), id);
        if (row.text.empty()) {
            EXPECT_EQ(outcome.text, "Image already shown above: " + row.path);
            EXPECT_FALSE(outcome.is_error);
            EXPECT_FALSE(outcome.image);
            continue;
        }
        EXPECT_EQ(outcome.text, row.text);
        EXPECT_FALSE(outcome.is_error);
        ASSERT_TRUE(outcome.image);
        EXPECT_EQ(outcome.image->media_type, row.media_type);
        // The attached data must decode to the exact bytes of the file. If decoding fails, the
        // empty string cannot match, since these files are not empty.
        EXPECT_EQ(decode_base64_strict(outcome.image->data).value_or(""), ostrel::testing::read_text(row.file));
        // The key is the canonical path, which is why ../assets/scan.png and assets/scan.png count
        // as one image.
        EXPECT_EQ(shown_images[std::filesystem::canonical(row.file).string()], id);
        // The turn keeps the result in the conversation, image attached.
        current_results.emplace_back(providers::ToolResultBlock{id, outcome.text, outcome.image, false});
    }
}

// An entry in shown_images is not enough to hold an image back: a result in the conversation must
// still carry the picture.
TEST_F(ViewImageTest, AnImageIsShownAgainOnceItsResultLeftTheConversation)
{
    // Referenced through the decoded forms, with white space around the path.
    const auto first = call("view_image", R"({"path":" my%20photo.jpg "})", "call-1");
    ASSERT_TRUE(first.image) << first.text;
    providers::LLMChatMessage results{"user", {providers::ToolResultBlock{"call-1", first.text, first.image, false}}};
    messages.push_back(results);
    // The first call used the escaped name with spaces around it, this one the plain name; both
    // lead to the same file, so it is recognised.
    EXPECT_EQ(call("view_image", R"({"path":"my photo.jpg"})", "call-2").text, "Image already shown above: my photo.jpg");

    // The turn dropped the image from that result to make room: the picture goes out again.
    std::get<providers::ToolResultBlock>(messages.back().content[0]).image.reset();
    // The entry from call-1 still exists, but its result has no image any more, so the file is
    // sent again.
    const auto again = call("view_image", R"({"path":"my photo.jpg"})", "call-3");
    EXPECT_EQ(again.text, "Viewing image my photo.jpg (0 KB)");
    EXPECT_TRUE(again.image);
    // The new call replaces the id in the existing entry and adds no second one; later checks then
    // look for the result of call-3.
    EXPECT_EQ(shown_images.size(), 1u);
    EXPECT_EQ(shown_images.begin()->second, "call-3");
}

TEST_F(ViewImageTest, NoPathLeadsToAPictureOutsideTheWorkspaceOrOfTheSystemsOwn)
{
    // The data folder inside the workspace: its pictures stay its own.
    workspace_roots = {std::filesystem::canonical(home.path()).string()};
    // One valid image is used for all the files written below, so a refusal comes from where the
    // file lies or how it is named, not from its content.
    const std::string picture = png(2, 2, 64);
    // The root is now the home folder, so data and config lie inside it and the workspace check
    // alone would let these files through.
    home.write("data/chat-attachments/" + std::string(64, 'a') + ".png", picture);
    home.write("data/models/shot.png", picture);
    home.write("data/import-staging/x/assets/img-0123456789ab.png", picture);
    home.write("config/ostrel/key.png", picture);
    home.write("workspace/notes/plain.png", picture);
    // A second name of a file outside the workspace, and of one of the data folder's.
    std::filesystem::create_hard_link(home / "outside.png", workspace / "notes" / "hard.png");
    // A hard link has no target to resolve: its canonical path stays in notes. Resolving paths,
    // which is enough for link.png, therefore cannot reveal the other name.
    std::filesystem::create_hard_link(home / "data/models/shot.png", workspace / "notes" / "shot.png");
    // Only the working copy changes, while doc.md on disk keeps its old text. The paths below get
    // past the reference check, so that check reads the working copy.
    working_copy.content = "![a](../../data/chat-attachments/" + std::string(64, 'a') +
                           ".png) ![m](../../data/models/shot.png) ![s](../../data/import-staging/x/assets/img-0123456789ab.png)\n"
                           "![k](../../config/ostrel/key.png) ![h](hard.png) ![l](shot.png) ![n](a%00.png) ![p](plain.png)\n";
    const std::string own = "Refusing to read a file that the application keeps for itself.";
    // The NUL is tried both as the escape %00 and as a raw byte. The raw form needs its length of
    // 6, or the string would end after the a.
    const std::pair<std::string, std::string> rows[] = {
        {"../../data/chat-attachments/" + std::string(64, 'a') + ".png", own},
        {"../../data/models/shot.png", own},
        {"../../data/import-staging/x/assets/img-0123456789ab.png", own},
        {"../../config/ostrel/key.png", own},
        {"hard.png", "Image is outside the workspace and cannot be viewed: hard.png"},
        {"shot.png", "Image is outside the workspace and cannot be viewed: shot.png"},
        {"a%00.png", "Image path may not contain a NUL character"},
        {std::string("a\0.png", 6), "Image path may not contain a NUL character"},
    };
    for (const auto& [path, text] : rows) {
        SCOPED_TRACE(path);
        // dump() writes the raw NUL as an escape, so the input stays valid JSON and the character
        // reaches the tool.
        const auto outcome = call("view_image", nlohmann::json{{"path", path}}.dump());
        EXPECT_EQ(outcome.text, text);
        EXPECT_TRUE(outcome.is_error);
        EXPECT_FALSE(outcome.image);
    }
    EXPECT_TRUE(shown_images.empty());
    // A picture of the user's own beside them is still shown.
    EXPECT_TRUE(call("view_image", R"({"path":"plain.png"})").image);
}

TEST(ImagePath, FormsAndJoins)
{
    // Decoding is all or nothing for bad results: a percent sign without two hex digits stays as
    // it is, and if the decoded bytes are not valid UTF-8, as with %FF, the original text is
    // returned.
    EXPECT_EQ(percent_decoded("my%20photo.png"), "my photo.png");
    EXPECT_EQ(percent_decoded("100%.png"), "100%.png");
    EXPECT_EQ(percent_decoded("a%2"), "a%2");
    EXPECT_EQ(percent_decoded("%FF.png"), "%FF.png"); // not UTF-8
    EXPECT_EQ(percent_decoded("%C3%A9.png"), "\u00e9.png");
    // The path is joined by its text alone, without touching the disk: ".." removes notes and "."
    // is dropped, giving /w/img/a.png.
    EXPECT_EQ(join_image_path("/w/notes", "../img/./a.png"), "/w/img/a.png");
    // The first ".." uses up /w and the second would climb above the root, so there is no result.
    EXPECT_EQ(join_image_path("/w", "../../a.png"), std::nullopt);
    // Since only the forward slash separates, the ".." between backslashes is part of a file name
    // and removes nothing.
    EXPECT_EQ(join_image_path("/w", "a\\..\\b.png"), "/w/a\\..\\b.png");
    // A drive letter counts as absolute only with a separator after the colon, in either case of
    // the letter; two leading backslashes also make a path absolute.
    EXPECT_FALSE(is_absolute_image_path("C:img.png"));
    EXPECT_FALSE(is_absolute_image_path("notes\\a.png"));
    EXPECT_TRUE(is_absolute_image_path("c:\\img.png"));
    EXPECT_TRUE(is_absolute_image_path("\\\\?\\C:\\img.png"));
}

} // namespace
} // namespace ostrel::chat_tools
