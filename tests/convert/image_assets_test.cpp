// Image assets: recognition by signature, content names, repeats, limits, links, comments and
// the summary sentences.

#include <gtest/gtest.h>

#include "convert/assets/image_assets.hpp"
#include "convert/markdown_table.hpp"
#include "util/content_hash.hpp"

namespace ostrel::convert {
namespace {

using namespace std::string_literals;

// The s suffix makes the literal a std::string so that "body" can be appended; the result is 12
// bytes, a length the total-size check further down counts on.
const std::string kPng = "\x89PNG\r\n\x1a\n"s + "body";

// Gives a fixed text for any placement other than Stored, so a refusal shows up as a readable
// mismatch and a test can also assert that a picture was stored without knowing its name.
std::string stored_name(const ImagePlacement& placement)
{
    const auto* stored = std::get_if<placement::Stored>(&placement);
    return stored ? stored->name : "(not stored)";
}

// Folds two outcomes into one string: an unsupported picture gives its format label, a stored one
// the extension of its asset name. In the table below the letter case therefore matters: "gif"
// means stored as img-….gif, while "GIF" means recognised but refused.
std::string format_of(const ImagePlacement& placement)
{
    if (const auto* unsupported = std::get_if<placement::Unsupported>(&placement))
        return unsupported->format;
    if (const auto* stored = std::get_if<placement::Stored>(&placement))
        return stored->name.substr(stored->name.rfind('.') + 1);
    return "(other)";
}

TEST(ImageAssets, SignatureTableInOrder)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string_view> source_name;
        std::string format;
    };
    // The bytes are tried first and the source name helps only when they settle nothing. "GIF89"
    // is one byte short of a GIF header, so pic.gif supplies just the label GIF and the picture is
    // not stored. The 600 spaces push "<svg>" out of the part that is searched, and the name
    // drawing.svg decides. Literals with zero bytes inside need the s suffix, or they would end at
    // the first zero.
    const Case cases[] = {
        {"png", kPng, std::nullopt, "png"},
        {"two bytes BM", "BM", std::nullopt, "BMP"},
        {"three bytes BM", "BMx", std::nullopt, "BMP"},
        {"jpeg of three bytes", "\xFF\xD8\xFF", std::nullopt, "jpg"},
        {"gif", "GIF89a..", std::nullopt, "gif"},
        {"five bytes of a gif header", "GIF89", "pic.gif", "GIF"},
        {"webp", "RIFF\x10\0\0\0WEBPVP8 "s, std::nullopt, "webp"},
        {"emf", std::string(40, '\0') + " EMF", std::nullopt, "EMF"},
        {"wmf", "\xD7\xCD\xC6\x9A", std::nullopt, "WMF"},
        {"tiff", "MM\0*"s, std::nullopt, "TIFF"},
        {"jpeg 2000", "\0\0\0\x0CjP  "s, std::nullopt, "JPEG 2000"},
        {"pdf", "%PDF-1.7", std::nullopt, "PDF"},
        {"svg", "<?xml?><svg>", std::nullopt, "SVG"},
        {"svg only after byte 512, named .svg", std::string(600, ' ') + "<svg>", "drawing.svg", "SVG"},
        {"jfif by name", "????", "word/media/image1.jfif", "JFIF"},
        {"name ending in a point", "????", "image.", "unknown format"},
        {"no name", "????", std::nullopt, "unknown format"},
    };
    for (const auto& item : cases) {
        // A fresh collector for each row keeps repeats and running totals of one row from changing
        // the outcome of the next.
        ImageCollector collector;
        EXPECT_EQ(format_of(detect_image_format(collector, item.bytes, item.source_name)), item.format) << item.name;
    }
}

TEST(ImageAssets, NamesRepeatsAndLimits)
{
    ImageCollector collector;
    const std::string expected = "img-" + sha256_hex(kPng).substr(0, 12) + ".png";
    EXPECT_EQ(stored_name(detect_image_format(collector, kPng, std::nullopt)), expected);
    // The same bytes again give the same name but add no second asset, which the size check below
    // confirms.
    EXPECT_EQ(stored_name(detect_image_format(collector, kPng, std::nullopt)), expected);
    ASSERT_EQ(collector.assets.size(), 1u);
    EXPECT_EQ(collector.assets[0].bytes, kPng);

    std::string exact(kMaxImageBytes, 'x');
    // Overwrites three bytes in place with the JPEG signature, so the length stays exactly at the
    // limit; that size is still accepted, and the one byte pushed below is what tips it over.
    exact.replace(0, 3, "\xFF\xD8\xFF");
    EXPECT_NE(stored_name(detect_image_format(collector, exact, std::nullopt)), "(not stored)");
    exact.push_back('x');
    EXPECT_TRUE(std::holds_alternative<placement::TooLarge>(detect_image_format(collector, exact, std::nullopt)));

    ImageCollector full;
    // The index appended to the bytes makes each picture a new one, since a repeat would not raise
    // the asset count that ends this loop.
    for (int index = 0; full.assets.size() < kMaxImagesPerDocument; ++index)
        detect_image_format(full, kPng + std::to_string(index), std::nullopt);
    const auto refused = detect_image_format(full, kPng + "new", std::nullopt);
    EXPECT_TRUE(std::holds_alternative<placement::OverLimit>(refused));
    // A picture over the document limit leaves the same text in the document as one that is too
    // large; only the summary sentences tell the two apart.
    EXPECT_EQ(image_omitted_comment(refused), "<!-- [image omitted: too large] -->");
    // These bytes were the first stored, at index 0, so they are found among the assets even
    // though the collector is full.
    EXPECT_EQ(stored_name(detect_image_format(full, kPng + "0", std::nullopt)), full.assets[0].name) << "a repeat is always accepted";

    ImageCollector heavy;
    // Sets the running total directly instead of storing that much data. The 12 bytes of kPng then
    // bring it exactly to the limit, which is accepted, and the next new picture is refused.
    heavy.total_bytes = kMaxImageBytesPerDocument - kPng.size();
    EXPECT_NE(stored_name(detect_image_format(heavy, kPng, std::nullopt)), "(not stored)");
    EXPECT_TRUE(std::holds_alternative<placement::OverLimit>(detect_image_format(heavy, kPng + "1", std::nullopt)));

    ImageCollector reads;
    // A read that failed before there were any bytes still ends in a placement and is counted, so
    // the summary can report it.
    EXPECT_TRUE(std::holds_alternative<placement::TooLarge>(detect_image_read_result(reads, ImageOverSizeLimit{}, std::nullopt)));
    EXPECT_TRUE(std::holds_alternative<placement::Unreadable>(detect_image_read_result(reads, ImageReadFailed{}, std::nullopt)));
    EXPECT_EQ(reads.too_large, 1u);
    EXPECT_EQ(reads.unreadable, 1u);
}

TEST(ImageAssets, LinksCommentsAndSummary)
{
    // A closing bracket would end the link text early, so it is escaped, and a line break becomes
    // a space. The next check shows that outer spaces are trimmed while round brackets and
    // asterisks stay as they are.
    EXPECT_EQ(image_markdown_link("a]b\nc", "img-0123456789ab.png"), "![a\\]b c](assets/img-0123456789ab.png)");
    EXPECT_EQ(image_markdown_link("  (x)*  ", "n"), "![(x)*](assets/n)");
    EXPECT_EQ(image_markdown_link("", "n"), "![](assets/n)");
    EXPECT_EQ(image_omitted_comment(placement::Unsupported{"EMF"}), "<!-- [image omitted: EMF] -->");
    EXPECT_EQ(image_omitted_comment(placement::Unreadable{}), "<!-- [image omitted] -->");
    EXPECT_EQ(image_omitted_comment(placement::Linked{}), "<!-- [image omitted: linked file] -->");
    EXPECT_EQ(image_omitted_comment(placement::Stored{"x"}), "");

    ImageCollector none;
    EXPECT_TRUE(image_summary_notes(none).empty());

    ImageCollector collector;
    // EMF appears twice: the sentence counts all 4 pictures but names each format once, with EMF
    // ahead of WMF although WMF was added first.
    collector.unsupported_formats = {"WMF", "EMF", "unknown format", "EMF"};
    collector.too_large = 1;
    collector.over_limit = 2;
    collector.linked = 1;
    collector.unreadable = 3;
    collector.notes = {"1 embedded object was left out"};
    // The order of the sentences is fixed, with the collector's own notes last, and the wording
    // switches between singular and plural on a count of 1.
    EXPECT_EQ(image_summary_notes(collector),
              (std::vector<std::string>{
                  "4 images in a format Ostrel cannot display (EMF, WMF, unknown format) were left out",
                  "1 image larger than 25 MB was left out",
                  "2 images beyond the import limit (500 images or 200 MB per document) were left out",
                  "1 image linked from outside the file was not downloaded",
                  "3 images could not be read from the file and were left out",
                  "1 embedded object was left out",
              }));
}

TEST(ImageAssets, AssetNameForm)
{
    EXPECT_TRUE(is_asset_file_name("img-0123456789ab.png"));
    for (const char* name : {"img-0123456789ab.jpg", "img-0123456789ab.gif", "img-0123456789ab.webp"})
        EXPECT_TRUE(is_asset_file_name(name)) << name;
    // The whole name must match: 12 lower-case hex digits and one of four extensions. The second
    // name has 11 digits, and the path prefix and the trailing .part fail because nothing may
    // stand before or after the form.
    for (const char* name : {"img-0123456789AB.png", "img-0123456789a.png", "img-0123456789ab.jpeg",
                             "img-0123456789ab.png.part", "img-0123456789ab.part", "../img-0123456789ab.png", ""})
        EXPECT_FALSE(is_asset_file_name(name)) << name;
}

TEST(MarkdownTable, PipeTables)
{
    // The first row becomes the header. A pipe inside a cell is escaped so that it does not open a
    // new column, the line break with its spaces shrinks to one space, and the short row "solo" is
    // filled up to two columns.
    EXPECT_EQ(render_markdown_table({{"Item", "Note"}, {"alpha", "a|b\r\n  x"}, {"solo"}}),
              "| Item | Note |\n| --- | --- |\n| alpha | a\\|b x |\n| solo |  |\n");
    EXPECT_EQ(render_markdown_table({{}, {}}), "");
    EXPECT_EQ(render_markdown_table({}), "");
    EXPECT_EQ(render_markdown_table({{"x"}}), "| x |\n| --- |\n");
    // A cell of line breaks alone becomes empty but still counts as a column, unlike the rows
    // without cells above, which give no table at all.
    EXPECT_EQ(render_markdown_table({{"\n\n", "y"}}), "|  | y |\n| --- | --- |\n");
}

} // namespace
} // namespace ostrel::convert
