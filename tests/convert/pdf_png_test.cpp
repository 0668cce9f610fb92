// The PNG writer of PDF pictures and the crops it is fed: the files decode with libpng, keep
// the colour type to what the pixels need, hold one IDAT chunk, and refuse a buffer of the wrong size.

#include <png.h>

#include <gtest/gtest.h>

#include "convert/pdf/pdf_png.hpp"

namespace ostrel::convert {
namespace {

// Big-endian, the byte order of PNG's chunk lengths. The cast through unsigned char keeps a byte
// of 0x80 or more from sign-extending over the higher bytes; at + 3 must lie inside the string.
std::uint32_t read_u32(const std::string& bytes, std::size_t at)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

TEST(PdfPng, FilesDecodeToThePixelsWithTheColourTypeTheyNeed)
{
    struct Case {
        const char* name;
        std::uint8_t alpha_of_last;
        char colour_type;
    };
    // Colour type 2 is RGB without alpha, 6 is RGB with alpha.
    const Case cases[] = {{"opaque", 255, 2}, {"one transparent pixel", 0, 6}, {"one translucent pixel", 128, 6}};
    for (const Case& item : cases) {
        const std::uint32_t width = 3;
        const std::uint32_t height = 2;
        std::vector<std::uint8_t> pixels;
        // Red runs from 0 to 200 and blue from 255 down to 250, so no two of the six pixels are
        // equal and a misplaced one shows.
        for (std::uint32_t i = 0; i < width * height; ++i)
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(40 * i), 200, static_cast<std::uint8_t>(255 - i), 255});
        // Only the final byte differs between the cases, so the alpha of the very last pixel has
        // to count.
        pixels.back() = item.alpha_of_last;
        const auto png = encode_png_rgba(pixels, width, height);
        ASSERT_TRUE(png) << item.name;

        EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8)) << item.name;
        EXPECT_EQ(png->substr(12, 4), "IHDR") << item.name;
        // Signature 8, chunk length and type 8, width and height 8, bit depth 1: the colour type
        // is byte 25.
        EXPECT_EQ((*png)[25], item.colour_type) << item.name;
        EXPECT_EQ(png->substr(37, 4), "IDAT") << item.name;
        // 57 is 33 bytes of signature and IHDR, 12 around the IDAT data and 12 of IEND; any
        // further chunk would break the sum.
        EXPECT_EQ(png->size(), read_u32(*png, 33) + 57) << item.name; // one IDAT, then IEND
        EXPECT_EQ(png->substr(png->size() - 8, 4), "IEND") << item.name;

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, png->data(), png->size())) << item.name;
        // Set after the header is read, which fills in the file's own format, and before
        // PNG_IMAGE_SIZE, which depends on it.
        image.format = PNG_FORMAT_RGBA;
        std::vector<std::uint8_t> decoded(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr)) << image.message;
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
        if (item.alpha_of_last == 255) {
            EXPECT_EQ(decoded, pixels) << item.name;
        }
    }
}

TEST(PdfPng, ABufferOfAnotherSizeIsRefused)
{
    const std::vector<std::uint8_t> pixels(4 * 5, 255);
    EXPECT_EQ(encode_png_rgba(pixels, 2, 3).error().message(), "rgba buffer does not match 2x3");
    // An empty buffer does match 0 × 1 × 4 bytes, so here the zero width itself is refused.
    EXPECT_EQ(encode_png_rgba({}, 0, 1).error().message(), "rgba buffer does not match 0x1");
    EXPECT_TRUE(encode_png_rgba(pixels, 5, 1));
}

TEST(PdfPng, CropsTakeTheirRowsOrNothing)
{
    // 4×3 pixels, stride 20 (a row has 4 bytes of padding); pixel (x, y) has red x and green y.
    std::vector<std::uint8_t> pixels(20 * 3, 0);
    for (std::uint8_t y = 0; y < 3; ++y)
        for (std::uint8_t x = 0; x < 4; ++x) {
            pixels[y * 20 + x * 4] = x;
            pixels[y * 20 + x * 4 + 1] = y;
        }
    // The right and bottom edges are exclusive: 1 to 3 gives two columns and two rows, packed
    // without the padding.
    const auto crop = crop_rgba(pixels, 20, 1, 1, 3, 3);
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->width, 2u);
    EXPECT_EQ(crop->height, 2u);
    EXPECT_EQ(crop->bytes, (std::vector<std::uint8_t>{1, 1, 0, 0, 2, 1, 0, 0, 1, 2, 0, 0, 2, 2, 0, 0}));

    EXPECT_FALSE(crop_rgba(pixels, 20, 2, 0, 1, 1)) << "corners the wrong way round";
    EXPECT_FALSE(crop_rgba(pixels, 20, 0, 0, 4, 4)) << "a row beyond the buffer";
    // An empty rectangle still gives a crop, unlike reversed corners.
    EXPECT_EQ(crop_rgba(pixels, 20, 1, 1, 1, 1)->bytes.size(), 0u);
}

} // namespace
} // namespace ostrel::convert
