// The picture capture with a renderer and a clock of the test's own: the 20-second budget counted
// from the start of the capture, a page that cannot be rendered, pictures on a turned page, and
// the cancel flag.

#include <gtest/gtest.h>

#include "convert/pdf/pdf_pictures.hpp"

namespace ostrel::convert {
namespace {

using namespace std::chrono_literals;

PdfRender white_render(std::uint32_t width, std::uint32_t height)
{
    return PdfRender{std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 255), width, height};
}

struct Capture {
    std::vector<PdfPageLayout> layouts;
    PictureCounts counts;
    ImageCollector collector;
};

Capture capture(const std::vector<PdfPageInfo>& pages, const PageRenderer& render,
                std::function<std::chrono::steady_clock::time_point()> clock = {})
{
    Capture out;
    out.layouts.resize(pages.size());
    auto counts = capture_pdf_pictures(render, pages, classify_page_images(pages), out.layouts, out.collector,
                                       new_cancel_flag(), "test.pdf", std::move(clock));
    EXPECT_TRUE(counts);
    out.counts = counts ? *counts : PictureCounts{};
    return out;
}

PdfPageInfo page_with_picture(float bottom, bool rotated = false)
{
    return PdfPageInfo{{PageRect{100, 300, bottom, bottom + 100}}, 100, 612, 792, rotated};
}

TEST(PdfPictureCapture, MoreThanTwentySecondsAfterTheCaptureBeganNoFurtherPageIsRendered)
{
    const auto render = [](int, std::uint32_t width, std::uint32_t height, double) -> Result<PdfRender> {
        return white_render(width, height);
    };
    for (const auto later : {20000ms, 20001ms}) {
        const auto start = std::chrono::steady_clock::now();
        int calls = 0;
        // The start and page 1's two limit checks, then `later`.
        auto clock = [&] { return ++calls <= 3 ? start : start + later; };
        Capture result = capture({page_with_picture(300), page_with_picture(400), page_with_picture(500)}, render, clock);
        const std::uint64_t left_out = later > 20000ms ? 2 : 0;
        EXPECT_EQ(result.counts.limit_skipped, left_out) << later.count();
        std::uint64_t linked = 0;
        for (const PdfPageLayout& layout : result.layouts)
            for (const PdfPagePicture& picture : layout.pictures)
                linked += picture.markdown.starts_with("![](assets/img-");
        EXPECT_EQ(linked, 3 - left_out) << later.count();
        ASSERT_EQ(result.layouts[2].pictures.size(), 1u);
        EXPECT_EQ(result.layouts[2].pictures[0].markdown == "<!-- [image omitted: limit reached] -->", left_out != 0)
            << later.count();
    }
}

TEST(PdfPictureCapture, PagesThatCannotBeRenderedOrAreTurnedKeepACommentInPlaceOfEachPicture)
{
    std::vector<int> rendered;
    const auto render = [&](int index, std::uint32_t width, std::uint32_t height, double) -> Result<PdfRender> {
        rendered.push_back(index);
        if (index == 0)
            return fail("out of memory");
        return white_render(width, height);
    };
    PdfPageInfo two_pictures = page_with_picture(300);
    two_pictures.image_rects.push_back(PageRect{100, 300, 500, 600});
    PdfPageInfo turned = page_with_picture(300, true);
    turned.image_rects.push_back(PageRect{100, 300, 500, 600});
    PdfPageInfo turned_scan{{PageRect{0, 612, 0, 792}}, 0, 612, 792, true};
    Capture result = capture({two_pictures, turned, turned_scan}, render);

    ASSERT_EQ(result.layouts[0].pictures.size(), 2u);
    EXPECT_EQ(result.layouts[0].pictures[0].markdown, "<!-- [image omitted] -->");
    EXPECT_EQ(result.layouts[0].pictures[0].y, 600); // the higher picture first
    EXPECT_EQ(result.counts.render_failed, 2u);
    ASSERT_EQ(result.layouts[1].pictures.size(), 2u);
    EXPECT_EQ(result.layouts[1].pictures[1].markdown, "<!-- [image omitted: rotated page] -->");
    EXPECT_EQ(result.counts.rotated_skipped, 2u);
    ASSERT_EQ(result.layouts[2].pictures.size(), 1u);
    EXPECT_EQ(result.layouts[2].pictures[0].markdown.substr(0, 29), "![Scanned page 3](assets/img-");
    EXPECT_EQ(result.counts.scanned_pages, (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(rendered, (std::vector<int>{0, 2})) << "a turned page with cut-out pictures is not rendered";
}

TEST(PdfPictureCapture, ASetCancelFlagStopsThePicturePhase)
{
    std::vector<PdfPageLayout> layouts(1);
    ImageCollector collector;
    const CancelFlag cancel = new_cancel_flag();
    cancel->store(true);
    const std::vector<PdfPageInfo> pages{page_with_picture(300)};
    const auto render = [](int, std::uint32_t width, std::uint32_t height, double) -> Result<PdfRender> {
        return white_render(width, height);
    };
    const auto counts = capture_pdf_pictures(render, pages, classify_page_images(pages), layouts, collector, cancel, "x");
    ASSERT_FALSE(counts);
    EXPECT_EQ(counts.error().message(), "Conversion cancelled");
}

} // namespace
} // namespace ostrel::convert
