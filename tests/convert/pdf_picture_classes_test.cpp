// Which embedded images of a PDF are kept as pictures: the thresholds of the scanned-page, rule,
// logo and background tests on page descriptions made by hand, and the render width.

#include <cmath>

#include <gtest/gtest.h>

#include "convert/pdf/pdf_pictures.hpp"

namespace ostrel::convert {
namespace {

PdfPageInfo letter_page(std::vector<PageRect> rects, std::uint64_t chars)
{
    return PdfPageInfo{std::move(rects), chars, 612, 792, false};
}

std::size_t kept_on(const ImageClassification& classes, std::size_t page)
{
    const auto* kept = std::get_if<KeptRects>(&classes.pages[page]);
    return kept == nullptr ? 0 : kept->rects.size();
}

TEST(PdfPictureClasses, ThinLogoAndBackgroundImagesAreDecorative)
{
    struct Case {
        const char* name;
        std::vector<PdfPageInfo> pages;
        std::size_t kept_on_first;
        std::uint64_t decorative;
    };
    const PageRect picture{100, 300, 300, 500};
    const PageRect thin_wide{100, 111.9f, 300, 500};  // 11.9 points wide
    const PageRect thin_high{100, 300, 300, 311.9f};  // 11.9 points high
    const PageRect just_wide{100, 112, 300, 500};
    const PageRect share80{0, 612, 0, 792 * 0.8f + 0.1f};
    const PageRect share79{0, 612, 0, 792 * 0.79f};
    const Case cases[] = {
        {"a picture", {letter_page({picture}, 100)}, 1, 0},
        {"11.9 points wide", {letter_page({thin_wide}, 100)}, 0, 1},
        {"11.9 points high", {letter_page({thin_high}, 100)}, 0, 1},
        {"12 points wide", {letter_page({just_wide}, 100)}, 1, 0},
        {"on three of three pages", {letter_page({picture}, 100), letter_page({picture}, 100), letter_page({picture}, 100)}, 0, 3},
        {"on two of three pages", {letter_page({picture}, 100), letter_page({picture}, 100), letter_page({}, 100)}, 1, 0},
        {"on both of two pages", {letter_page({picture}, 100), letter_page({picture}, 100)}, 1, 0},
        {"twice at one place", {letter_page({picture, picture}, 100)}, 1, 0},
        {"80% behind 50 characters", {letter_page({share80}, 50)}, 0, 1},
        {"79% behind 50 characters", {letter_page({share79}, 50)}, 1, 0},
        {"80% behind 49 characters", {letter_page({share80}, 49)}, 1, 0},
        {"outside the page", {letter_page({PageRect{700, 800, 100, 200}}, 100)}, 0, 0},
    };
    for (const Case& item : cases) {
        const ImageClassification classes = classify_page_images(item.pages);
        EXPECT_EQ(kept_on(classes, 0), item.kept_on_first) << item.name;
        EXPECT_EQ(classes.decorative, item.decorative) << item.name;
    }
}

TEST(PdfPictureClasses, APageWithAlmostNoTextAndALargeImageIsAScan)
{
    const PageRect small{0, 100, 0, 100};
    const PageRect large{0, 612, 0, 792 * 0.6f + 0.1f};
    EXPECT_TRUE(std::holds_alternative<ScannedPage>(classify_page_images({letter_page({large}, 19)}).pages[0]));
    EXPECT_TRUE(std::holds_alternative<ScannedPage>(classify_page_images({letter_page({small, large}, 0)}).pages[0]));
    EXPECT_EQ(kept_on(classify_page_images({letter_page({large}, 20)}), 0), 1u);
}

TEST(PdfPictureClasses, KeptImagesAreOrderedFromTheTopDown)
{
    const PageRect low{100, 200, 100, 200};
    const PageRect high{300, 400, 500, 600};
    const PageRect high_too{400, 500, 550, 600};
    const auto classes = classify_page_images({letter_page({low, high, high_too}, 100)});
    const auto& rects = std::get<KeptRects>(classes.pages[0]).rects;
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].left, 300);
    EXPECT_EQ(rects[1].left, 400);
    EXPECT_EQ(rects[2].left, 100);
}

TEST(PdfPictureClasses, PagesRenderAt1568PixelsOnTheLongerSideAndTwoPixelsAPointAtMost)
{
    EXPECT_EQ(render_target_width(612, 792), 1212u);
    EXPECT_EQ(render_target_width(792, 612), 1568u);
    EXPECT_EQ(render_target_width(100, 50), 200u);
    EXPECT_EQ(render_target_width(0, 0), 1u);
    EXPECT_EQ(render_target_width(std::nanf(""), 792), 1u);
}

} // namespace
} // namespace ostrel::convert
