#pragma once

// The pictures of a PDF: every page decided as scanned (captured whole) or as the embedded images
// worth keeping, leaving out thin rules, logos repeated across pages and backgrounds behind text;
// the pages with pictures rendered once each, the pictures cut out and offered as PNG to the image
// collector, and each page given the links (or comments) the layout places between its lines.
// Three limits bound the work per document: 64 pictures, 100 MiB of PNG and 20 seconds.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "convert/assets/image_assets.hpp"
#include "convert/conversion_result.hpp"
#include "convert/pdf/pdf_page_lines.hpp"
#include "convert/pdf/pdf_reader.hpp"
#include "convert/pdf/pdf_text_phase.hpp"
#include "util/result.hpp"

namespace ostrel::convert {

inline constexpr std::uint64_t kMaxPdfPictures = 64;
inline constexpr std::uint64_t kMaxPdfPictureBytes = 104'857'600; // 100 MiB of PNG
inline constexpr std::chrono::seconds kMaxPdfPictureTime{20};
inline constexpr float kMaxRenderSide = 1568.0f; // pixels on the longer side
inline constexpr float kMaxRenderScale = 2.0f;   // pixels per page unit
// The most pixels a page is drawn with (16 MiB of RGBA), checked before it is drawn: a page of
// extreme proportions (a sliver a point wide and a million points high) is not drawn at all.
inline constexpr std::uint64_t kMaxRenderPixels = 4'194'304;

// A rectangle clipped to its page and rounded: the same image at the same place on several pages.
using RectKey = std::array<std::int32_t, 4>; // left, bottom, right, top

struct ScannedPage {};
struct KeptRects {
    std::vector<PageRect> rects; // clipped, highest top first
};
using PageImages = std::variant<ScannedPage, KeptRects>;

struct ImageClassification {
    std::vector<PageImages> pages;
    std::uint64_t decorative = 0;
};

ImageClassification classify_page_images(const std::vector<PdfPageInfo>& pages);

// Renders a page (0-based index) `width` × `height` pixels at `scale` pixels per page unit.
using PageRenderer = std::function<Result<PdfRender>(int index, std::uint32_t width, std::uint32_t height, double scale)>;

struct PictureCounts {
    std::vector<std::uint64_t> scanned_pages; // 1-based, ascending
    std::uint64_t limit_skipped = 0;
    std::uint64_t render_failed = 0;
    std::uint64_t rotated_skipped = 0;
    std::uint64_t oversized_skipped = 0; // on pages that would take more than kMaxRenderPixels
};

// Fills each layout's `pictures`; fails only with "Conversion cancelled". `clock` is read for the
// 20-second budget (the steady clock unless a test hands another).
Result<PictureCounts> capture_pdf_pictures(const PageRenderer& render, const std::vector<PdfPageInfo>& pages,
                                           const ImageClassification& classification,
                                           std::vector<PdfPageLayout>& layouts, ImageCollector& collector,
                                           const CancelFlag& cancel, const std::string& path_text,
                                           std::function<std::chrono::steady_clock::time_point()> clock = {});

// The pixel width a page of W × H units is rendered at.
std::uint32_t render_target_width(float width, float height);

} // namespace ostrel::convert
