// Pictures of PDFs the tests write: a scanned page captured whole, logos and rules left out, the
// picture limit, pictures on turned pages, and the PNG files that reach the import's staging.

#include <png.h>

#include <regex>

#include <gtest/gtest.h>

#include "convert/dispatch/dispatch.hpp"
#include "convert_fixture.hpp"
#include "pdf_fixture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::convert {
namespace {

using nlohmann::json;
using testing::PdfPageSpec;
using testing::PdfPicture;
using testing::pdf_lines;

struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool ok = false;
    std::vector<std::uint8_t> rgba;

    std::uint32_t rgb_at(std::uint32_t x, std::uint32_t y) const
    {
        const std::uint8_t* pixel = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        return (std::uint32_t{pixel[0]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[2];
    }
};

DecodedPng decode_png(const std::string& bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    return DecodedPng{image.width, image.height, read, std::move(pixels)};
}

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class PdfPicturesTest : public ::testing::Test {
protected:
    ConversionResult convert(const std::vector<PdfPageSpec>& pages)
    {
        const auto path = dir / "pictures.pdf";
        testing::write_cairo_pdf(path, pages);
        return convert_path(path);
    }
    ConversionResult convert_bytes(const std::string& bytes)
    {
        const auto path = dir / "hand.pdf";
        testing::write_bytes(path, bytes);
        return convert_path(path);
    }
    ConversionResult convert_path(const std::filesystem::path& path)
    {
        auto result = convert_file_to_markdown(path, new_cancel_flag());
        EXPECT_TRUE(result) << result.error().message();
        return result ? std::move(*result) : ConversionResult{};
    }

    testing::TempDir dir;
};

TEST_F(PdfPicturesTest, AScannedPageIsCapturedWholeAboveItsText)
{
    PdfPageSpec scanned;
    scanned.pictures = {PdfPicture{0, 0, 612, 500}};
    scanned.texts = pdf_lines({std::string(19, 'x')}, 72, 700);
    const ConversionResult result = convert({scanned});
    ASSERT_EQ(result.images.size(), 1u);
    EXPECT_EQ(result.markdown, "![Scanned page 1](assets/" + result.images[0].name + ")\n\n" + std::string(19, 'x'));
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{"1 page is a scanned image (page 1); the text on it was not recognized"}));
    const DecodedPng png = decode_png(result.images[0].bytes);
    EXPECT_TRUE(png.ok);
    EXPECT_EQ(png.width, 1212u); // letter size at the longer side's 1568 pixels
    EXPECT_EQ(png.height, 1568u);

    // With 20 characters of text the page is no scan: the picture is cut out of it.
    PdfPageSpec with_text = scanned;
    with_text.texts = pdf_lines({std::string(20, 'x')}, 72, 700);
    const ConversionResult cut = convert({with_text});
    ASSERT_EQ(cut.images.size(), 1u);
    EXPECT_EQ(cut.markdown, "![](assets/" + cut.images[0].name + ")\n\n" + std::string(20, 'x'));
    const DecodedPng cut_png = decode_png(cut.images[0].bytes);
    EXPECT_TRUE(cut_png.ok);
    EXPECT_NEAR(cut_png.width, 1212, 2);
    EXPECT_NEAR(cut_png.height, 990, 2);
}

// A picture is cut out of the rectangle it is drawn in, whatever the shape of its pixels: near
// each corner of the cut-out is the picture, not the page around it.
TEST_F(PdfPicturesTest, APictureStretchedAgainstItsPixelsIsCutOutOfItsDrawnRectangle)
{
    struct Case {
        const char* name;
        PdfPicture picture;
    };
    const Case cases[] = {
        {"4x4 pixels drawn wide", PdfPicture{100, 300, 200, 150, 0x2255AA, 4, 4}},
        {"4x4 pixels drawn tall", PdfPicture{100, 300, 150, 200, 0x2255AA, 4, 4}},
        {"4x4 pixels drawn square", PdfPicture{100, 300, 200, 200, 0x2255AA, 4, 4}},
        {"8x2 pixels drawn tall", PdfPicture{100, 300, 100, 250, 0x2255AA, 8, 2}},
    };
    for (const Case& item : cases) {
        PdfPageSpec page;
        page.texts = pdf_lines({"A page with a picture on it."}, 72, 100);
        page.pictures = {item.picture};
        const ConversionResult result = convert({page});
        ASSERT_EQ(result.images.size(), 1u) << item.name;
        const DecodedPng png = decode_png(result.images[0].bytes);
        ASSERT_TRUE(png.ok) << item.name;
        const double k = 1212.0 / 612; // the page drawn 1212 pixels wide
        EXPECT_NEAR(png.width, item.picture.width * k, 2) << item.name;
        EXPECT_NEAR(png.height, item.picture.height * k, 2) << item.name;
        ASSERT_TRUE(png.width > 8 && png.height > 8) << item.name;
        for (const auto& [x, y] : {std::pair{4u, 4u}, std::pair{png.width - 5, 4u}, std::pair{4u, png.height - 5},
                                   std::pair{png.width - 5, png.height - 5}})
            EXPECT_EQ(png.rgb_at(x, y), item.picture.rgb) << item.name << " at " << x << "," << y;
    }
}

TEST_F(PdfPicturesTest, LogosOnEveryPageAndThinRulesAreLeftOut)
{
    std::vector<PdfPageSpec> pages(3);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        pages[i].texts = pdf_lines({"Text of page " + std::to_string(i + 1) + "."}, 72, 100);
        for (const auto& run : pdf_lines({"After the picture."}, 72, 520))
            pages[i].texts.push_back(run);
        pages[i].pictures.push_back(PdfPicture{500, 20, 60, 30, 0x2255AA}); // the logo
    }
    pages[0].pictures.push_back(PdfPicture{100, 300, 200, 150});
    pages[1].pictures.push_back(PdfPicture{100, 300, 200, 150}); // the same picture at the same place
    pages[2].pictures.push_back(PdfPicture{72, 400, 300, 5});   // a rule
    const ConversionResult result = convert(pages);
    ASSERT_EQ(result.images.size(), 1u) << "one picture on two pages is one asset";
    const std::string link = "![](assets/" + result.images[0].name + ")";
    EXPECT_EQ(result.markdown, "Text of page 1.\n\n" + link + "\n\nAfter the picture.\n\nText of page 2.\n\n" + link +
                                   "\n\nAfter the picture.\n\nText of page 3.\n\nAfter the picture.");
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{"4 repeated or decorative images (logos, backgrounds, rules) were left out"}));

    // In a document of two pages a repeated picture stays.
    pages.pop_back();
    EXPECT_EQ(convert(pages).images.size(), 2u);
}

// The pages are read ahead on several threads, a few pages at a time, each page by one of them:
// every page still gets its own text and its own pictures, in their place between its lines, and
// text pages none. A hundred pages are enough for four readers and more than three times the
// pages read ahead.
TEST_F(PdfPicturesTest, PicturePagesAmongTextPagesKeepTheirOwnPictures)
{
    std::vector<PdfPageSpec> pages(100);
    for (std::size_t i = 0; i < pages.size(); ++i)
        pages[i].texts = pdf_lines({"Text of page " + std::to_string(i + 1) + "."}, 72, 100);
    for (const auto& run : pdf_lines({"Below the picture."}, 72, 520))
        pages[1].texts.push_back(run);
    pages[1].pictures.push_back(PdfPicture{100, 300, 200, 150, 0x2255AA});
    pages[4].pictures.push_back(PdfPicture{100, 300, 200, 150, 0x55AA22});
    pages[4].pictures.push_back(PdfPicture{100, 600, 100, 100, 0xAA2255});
    pages[17].pictures.push_back(PdfPicture{100, 300, 150, 200, 0x22AA55});
    pages[77].pictures.push_back(PdfPicture{100, 300, 150, 200, 0xAA5522});
    const ConversionResult result = convert(pages);
    ASSERT_EQ(result.images.size(), 5u);
    const auto link = [&](std::size_t i) { return "![](assets/" + result.images[i].name + ")"; };
    std::string expected;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        expected += (i == 0 ? "" : "\n\n") + std::string("Text of page ") + std::to_string(i + 1) + ".";
        if (i == 1)
            expected += "\n\n" + link(0) + "\n\nBelow the picture.";
        if (i == 4)
            expected += "\n\n" + link(1) + "\n\n" + link(2);
        if (i == 17)
            expected += "\n\n" + link(3);
        if (i == 77)
            expected += "\n\n" + link(4);
    }
    EXPECT_EQ(result.markdown, expected);
    EXPECT_EQ(result.warnings, std::vector<std::string>{});

    // The same document converted again gives the same Markdown and the same pictures.
    const ConversionResult again = convert(pages);
    EXPECT_EQ(again.markdown, result.markdown);
    ASSERT_EQ(again.images.size(), result.images.size());
    for (std::size_t i = 0; i < result.images.size(); ++i)
        EXPECT_EQ(again.images[i].bytes, result.images[i].bytes) << i;
}

TEST_F(PdfPicturesTest, PicturesBeyondTheLimitAreLeftOutWithAComment)
{
    std::vector<PdfPageSpec> pages(10);
    std::uint32_t colour = 0x102030;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        pages[page].texts = pdf_lines({"Page " + std::to_string(page + 1)}, 72, 60);
        for (int j = 0; j < 7; ++j)
            pages[page].pictures.push_back(
                PdfPicture{20.0 + 80 * j, 100.0 + 60 * static_cast<double>(page), 40, 40, colour += 0x010203});
    }
    const ConversionResult result = convert(pages);
    EXPECT_EQ(result.images.size(), 64u);
    EXPECT_EQ(count_of(result.markdown, "![](assets/img-"), 64u);
    EXPECT_EQ(count_of(result.markdown, "<!-- [image omitted: limit reached] -->"), 6u);
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{"The limit for pictures in one document (64 pictures, 100 MB or 20 s of "
                                        "rendering) was reached; 6 more were left out"}));
    for (const ImageAsset& image : result.images)
        EXPECT_TRUE(decode_png(image.bytes).ok) << image.name;
}

TEST_F(PdfPicturesTest, PicturesOnTurnedPagesAreLeftOutUnlessThePageIsAScan)
{
    const std::string text = "Enough text on this page to be read as text, not as a scan.";
    struct Case {
        const char* name;
        int rotate;
        std::string placement;
        std::string markdown_part;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"upright", 0, "200 0 0 200 100 300", "![](assets/img-", {}},
        {"turned by 90", 90, "200 0 0 200 100 300", "<!-- [image omitted: rotated page] -->",
         {"1 picture on rotated page was left out (rotated pages are not supported yet)"}},
        {"turned by 180", 180, "200 0 0 200 100 300", "<!-- [image omitted: rotated page] -->",
         {"1 picture on rotated page was left out (rotated pages are not supported yet)"}},
        {"a scan turned by 90", 90, "612 0 0 792 0 0", "![Scanned page 1](assets/img-",
         {"1 page is a scanned image (page 1); the text on it was not recognized"}},
        {"a scan turned by 270", 270, "612 0 0 792 0 0", "![Scanned page 1](assets/img-",
         {"1 page is a scanned image (page 1); the text on it was not recognized"}},
    };
    for (const Case& item : cases) {
        const bool scan = item.placement.starts_with("612");
        const ConversionResult result = convert_bytes(testing::turned_page_pdf(item.rotate, scan ? "" : text, item.placement));
        EXPECT_NE(result.markdown.find(item.markdown_part), std::string::npos) << item.name << ": " << result.markdown;
        EXPECT_EQ(result.warnings, item.warnings) << item.name;
        EXPECT_EQ(result.images.size(), item.rotate == 0 || scan ? 1u : 0u) << item.name;
    }
}

// The places of a page's pictures come from the same drawing of the page as its text; each way a
// page can draw a picture is found: an image of the page's own, one inside a form, an inline image
// in the page's content or in a form's, a stencil mask painted in a colour or with a shading
// pattern, an image masked by a stencil and one with a soft mask.
TEST_F(PdfPicturesTest, APictureIsFoundWhereverThePageDrawsIt)
{
    const std::string pixels("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00\x10\x20\x30\x40\x50\x60", 18);
    const std::string image_dictionary = "/Type /XObject /Subtype /Image /Width 2 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 8";
    // One bit a pixel, each row of two bits in a byte of its own.
    const std::string stencil_bits("\x40\x80\xC0", 3);
    const std::string stencil_dictionary = "/Type /XObject /Subtype /Image /Width 2 /Height 3 /ImageMask true /BitsPerComponent 1";
    const std::string soft_mask_dictionary = "/Type /XObject /Subtype /Image /Width 2 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 8";
    const std::string shading_pattern =
        "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function "
        "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>";
    const std::string inline_image = "q 200 0 0 200 100 300 cm BI /W 2 /H 3 /CS /RGB /BPC 8 ID " + pixels + " EI Q";
    const std::string text = " BT /F1 12 Tf 72 700 Td (Enough text on this page to be read as text, not as a scan.) Tj ET";
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const auto page = [&](const std::string& resources) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " + resources +
               " /Font << /F1 5 0 R >> >> /Contents 4 0 R >>";
    };
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 612 792]";
    struct Case {
        const char* name;
        std::vector<std::string> objects; // from the page's content on (object 4)
        std::string resources;
    };
    const Case cases[] = {
        {"an image of the page", {testing::pdf_stream("", "q 200 0 0 200 100 300 cm /Im1 Do Q" + text), font,
                                  testing::pdf_stream(image_dictionary, pixels)},
         "/XObject << /Im1 6 0 R >>"},
        {"an image inside a form", {testing::pdf_stream("", "/Fm1 Do" + text), font,
                                    testing::pdf_stream(form + " /Resources << /XObject << /Im1 7 0 R >> >>",
                                                        "q 200 0 0 200 100 300 cm /Im1 Do Q"),
                                    testing::pdf_stream(image_dictionary, pixels)},
         "/XObject << /Fm1 6 0 R >>"},
        {"an inline image", {testing::pdf_stream("", inline_image + text), font}, ""},
        {"an inline image inside a form", {testing::pdf_stream("", "/Fm1 Do" + text), font,
                                           testing::pdf_stream(form, inline_image)},
         "/XObject << /Fm1 6 0 R >>"},
        {"a stencil mask", {testing::pdf_stream("", "q 0 0 1 rg 200 0 0 200 100 300 cm /Im1 Do Q" + text), font,
                            testing::pdf_stream(stencil_dictionary, stencil_bits)},
         "/XObject << /Im1 6 0 R >>"},
        {"a stencil mask painted with a shading",
         {testing::pdf_stream("", "q /Pattern cs /P1 scn 200 0 0 200 100 300 cm /Im1 Do Q" + text), font,
          testing::pdf_stream(stencil_dictionary, stencil_bits), shading_pattern},
         "/XObject << /Im1 6 0 R >> /Pattern << /P1 7 0 R >>"},
        {"an image masked by a stencil", {testing::pdf_stream("", "q 200 0 0 200 100 300 cm /Im1 Do Q" + text), font,
                                          testing::pdf_stream(image_dictionary + " /Mask 7 0 R", pixels),
                                          testing::pdf_stream(stencil_dictionary, stencil_bits)},
         "/XObject << /Im1 6 0 R >>"},
        {"an image with a soft mask", {testing::pdf_stream("", "q 200 0 0 200 100 300 cm /Im1 Do Q" + text), font,
                                       testing::pdf_stream(image_dictionary + " /SMask 7 0 R", pixels),
                                       testing::pdf_stream(soft_mask_dictionary, std::string("\xFF\x80\x40\xFF\x80\x40", 6))},
         "/XObject << /Im1 6 0 R >>"},
    };
    for (const Case& item : cases) {
        std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                         page(item.resources)};
        objects.insert(objects.end(), item.objects.begin(), item.objects.end());
        const ConversionResult result = convert_bytes(testing::hand_written_pdf(objects));
        EXPECT_NE(result.markdown.find("![](assets/img-"), std::string::npos) << item.name << ": " << result.markdown;
        EXPECT_EQ(result.images.size(), 1u) << item.name;
    }
}

class PdfPicturesImportTest : public testing::ConvertTest {};

TEST_F(PdfPicturesImportTest, TheImportStagesThePicturesItLinks)
{
    PdfPageSpec page;
    page.texts = pdf_lines({"A page with a picture on it."});
    page.pictures = {PdfPicture{100, 300, 200, 150}};
    const auto path = outside() / "picture.pdf";
    testing::write_cairo_pdf(path, {page});
    const json preview = ok("convert_for_import", {{"path", path.string()}});
    std::smatch match;
    const std::string content = preview["content"];
    ASSERT_TRUE(std::regex_search(content, match, std::regex(R"(assets/(img-[0-9a-f]{12}\.png))"))) << content;
    ASSERT_TRUE(preview["import_id"].is_string());
    const auto staged = data_dir() / "import-staging" / preview["import_id"].get<std::string>() / match[1].str();
    EXPECT_TRUE(decode_png(testing::read_text(staged)).ok) << staged;
}

} // namespace
} // namespace ostrel::convert
