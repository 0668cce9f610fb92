/*
 * Decides which images of a PDF's pages are worth showing and turns them into Markdown snippets
 * with a height, which the page writer later places between the text lines. Classification works
 * on rectangles and character counts alone and gives one entry per page; capture walks pages,
 * classification and layouts by the same index, so the three must line up. A page with something
 * to show is drawn once, and its pictures are cut from that one bitmap, encoded as PNG and handed
 * to the collector. Limits on number, bytes and time are shared by the whole document, and most
 * pictures that can't be drawn leave a comment in their place.
 */
#include "convert/pdf/pdf_pictures.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "convert/pdf/pdf_png.hpp"
#include "util/log.hpp"

namespace ostrel::convert {

namespace {

constexpr float kScannedShare = 0.6f;    // of the page area, for a page with almost no text
// Exclusive: 19 characters may still be a scanned page, 20 may not.
constexpr std::uint64_t kScannedMaxChars = 20;
constexpr float kThinRule = 12.0f;       // points: narrower or lower is a rule, not a picture
constexpr float kBackgroundShare = 0.8f; // of the page area, behind a page of text
// Inclusive. A page with 20 to 49 characters is neither scanned nor text enough for this test, so
// a full-page image on it can stay as an ordinary picture.
constexpr std::uint64_t kBackgroundMinChars = 50;
constexpr const char* kLimitComment = "<!-- [image omitted: limit reached] -->";
constexpr const char* kRotatedComment = "<!-- [image omitted: rotated page] -->";
constexpr const char* kRenderFailedComment = "<!-- [image omitted] -->";
constexpr const char* kOversizedComment = "<!-- [image omitted: page too large to draw] -->";

// An image rectangle cut to its page. The key holds the cut edges rounded to whole points, so
// placements that differ by a fraction of a point can count as the same one.
struct Clipped {
    PageRect rect;
    bool empty = true;
    RectKey key{};
};

// NaN is replaced before the comparison: a low edge falls back to 0 and a high edge to the page's
// limit, so an unknown edge reaches to the page border.
float clamp_low(float value) { return std::isnan(value) ? 0.0f : std::max(value, 0.0f); }
float clamp_high(float value, float limit) { return std::isnan(value) ? limit : std::min(value, limit); }

std::int32_t rounded_i32(float value)
{
    if (std::isnan(value))
        return 0;
    const float rounded = std::round(value);
    // The float nearest to 2147483647 is 2147483648, so this test catches every value the cast
    // below could not represent; such a cast would be undefined behaviour.
    if (rounded >= 2147483647.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

// Cuts the fraction off, so callers round, floor or ceil first. Negative values and NaN give 0,
// values too large the maximum.
std::uint32_t to_u32(double value)
{
    if (std::isnan(value) || value <= 0)
        return 0;
    if (value >= 4294967295.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

Clipped clip(const PageRect& rect, float width, float height)
{
    Clipped out;
    out.rect = PageRect{clamp_low(rect.left), clamp_high(rect.right, width), clamp_low(rect.bottom),
                        clamp_high(rect.top, height)};
    // Each edge is clamped on one side only, so a rectangle wholly off the page ends up with its
    // edges crossed: on a page 612 wide, 700 to 750 becomes 700 to 612 and counts as empty.
    out.empty = !(out.rect.left < out.rect.right && out.rect.bottom < out.rect.top);
    out.key = RectKey{rounded_i32(out.rect.left), rounded_i32(out.rect.bottom), rounded_i32(out.rect.right),
                      rounded_i32(out.rect.top)};
    return out;
}

// One picture to take from a page: a cut of `rect` when `crop` is set, otherwise the whole bitmap.
struct Candidate {
    std::string alt;
    bool crop = false;
    PageRect rect;
    float y = 0;
};

std::vector<Candidate> candidates_of(const PageImages& images, const PdfPageInfo& page, std::uint64_t number,
                                     std::vector<std::uint64_t>& scanned_pages)
{
    std::vector<Candidate> candidates;
    if (std::holds_alternative<ScannedPage>(images)) {
        // The page's full height as y puts the scan before the lines whose top is not above the
        // page.
        candidates.push_back(Candidate{"Scanned page " + std::to_string(number), false, PageRect{}, page.height});
        scanned_pages.push_back(number);
        return candidates;
    }
    for (const PageRect& rect : std::get<KeptRects>(images).rects)
        candidates.push_back(Candidate{"", true, rect, rect.top});
    return candidates;
}

std::string elapsed_text(std::chrono::steady_clock::duration elapsed)
{
    return fmt::format("{:.3f}s", std::chrono::duration<double>(elapsed).count());
}

} // namespace

// Scales the longer side to at most kMaxRenderSide, but never magnifies beyond kMaxRenderScale;
// the result is at least one pixel.
std::uint32_t render_target_width(float width, float height)
{
    const float longest = std::fmax(std::fmax(width, height), 1.0f);
    const float scale = std::min(kMaxRenderSide / longest, kMaxRenderScale);
    const float pixels = std::fmax(std::round(scale * width), 1.0f);
    if (std::isnan(pixels))
        return 0;
    return pixels >= 2147483647.0f ? 2147483647u : static_cast<std::uint32_t>(pixels);
}

ImageClassification classify_page_images(const std::vector<PdfPageInfo>& pages)
{
    // First pass: on how many pages each placement occurs. The set per page makes an image drawn
    // twice at one place count once. This must be complete before any page is judged, since a
    // repeat may first show on a later page.
    std::map<RectKey, std::uint64_t> pages_per_key;
    for (const PdfPageInfo& page : pages) {
        std::set<RectKey> seen;
        for (const PageRect& rect : page.image_rects) {
            const Clipped clipped = clip(rect, page.width, page.height);
            if (!clipped.empty && seen.insert(clipped.key).second)
                ++pages_per_key[clipped.key];
        }
    }

    ImageClassification out;
    for (const PdfPageInfo& page : pages) {
        const float area = std::max(page.width * page.height, 1.0f);
        if (page.nonspace_chars < kScannedMaxChars) {
            bool scanned = false;
            for (const PageRect& rect : page.image_rects) {
                const Clipped clipped = clip(rect, page.width, page.height);
                if (clipped.empty)
                    continue;
                // On a page of 612 x 792 (area 484704), an image of 612 x 500 covers 306000, a
                // share of 0.63, and makes a nearly textless page a scanned one.
                const float share =
                    (clipped.rect.right - clipped.rect.left) * (clipped.rect.top - clipped.rect.bottom) / area;
                if (share >= kScannedShare) {
                    scanned = true;
                    break;
                }
            }
            if (scanned) {
                out.pages.push_back(ScannedPage{});
                continue;
            }
        }
        KeptRects kept;
        std::set<RectKey> seen;
        for (const PageRect& rect : page.image_rects) {
            const Clipped clipped = clip(rect, page.width, page.height);
            // A second image at the same rounded place is dropped without being counted as
            // decorative.
            if (clipped.empty || !seen.insert(clipped.key).second)
                continue;
            const float w = clipped.rect.right - clipped.rect.left;
            const float h = clipped.rect.top - clipped.rect.bottom;
            // Decorative are thin rules, placements found on three or more pages (a logo in a
            // header, say), and images that fill the background of a page with text. Only the
            // placement is compared, not the image's content.
            if (w < kThinRule || h < kThinRule || (pages.size() > 2 && pages_per_key[clipped.key] > 2) ||
                (page.nonspace_chars >= kBackgroundMinChars && w * h / area >= kBackgroundShare)) {
                ++out.decorative;
                continue;
            }
            kept.rects.push_back(clipped.rect);
        }
        // Highest first, so when a limit is reached partway down a page, the upper pictures are
        // the ones captured.
        std::stable_sort(kept.rects.begin(), kept.rects.end(),
                         [](const PageRect& a, const PageRect& b) { return a.top > b.top; });
        out.pages.push_back(std::move(kept));
    }
    return out;
}

Result<PictureCounts> capture_pdf_pictures(const PageRenderer& render, const std::vector<PdfPageInfo>& pages,
                                           const ImageClassification& classification,
                                           std::vector<PdfPageLayout>& layouts, ImageCollector& collector,
                                           const CancelFlag& cancel, const std::string& path_text,
                                           std::function<std::chrono::steady_clock::time_point()> clock)
{
    // Calling an empty std::function would throw, so the steady clock stands in when the caller
    // gives none.
    if (!clock)
        clock = [] { return std::chrono::steady_clock::now(); };
    auto logger = log::get("ostrel_lib::convert::pdf");
    const auto started = clock();
    std::uint64_t captured = 0;
    std::uint64_t picture_bytes = 0;
    PictureCounts counts;
    // Tested before a picture is taken, so the one that crosses the byte limit is still kept and
    // only those after it are left out.
    auto limit_reached = [&] {
        return captured >= kMaxPdfPictures || picture_bytes >= kMaxPdfPictureBytes ||
               clock() - started > std::chrono::steady_clock::duration(kMaxPdfPictureTime);
    };

    for (std::size_t index = 0; index < pages.size(); ++index) {
        // Cancelling is noticed between pages; entries already added to the layouts stay there.
        if (cancel && cancel->load())
            return fail("Conversion cancelled");
        const PdfPageInfo& page = pages[index];
        const std::uint64_t number = index + 1;
        std::vector<PdfPagePicture>& pictures = layouts[index].pictures;
        const std::vector<Candidate> candidates =
            candidates_of(classification.pages[index], page, number, counts.scanned_pages);
        if (candidates.empty())
            continue;
        // The first candidate speaks for all: a page has either one scanned candidate or only
        // crops. A scanned page is taken whole and needs no mapping from page points to pixels, so
        // rotation doesn't stop it.
        if (page.rotated && candidates.front().crop) {
            for (const Candidate& candidate : candidates)
                pictures.push_back(PdfPagePicture{kRotatedComment, candidate.y});
            counts.rotated_skipped += candidates.size();
            continue;
        }
        // Tested here as well as per picture, to spare drawing a page from which nothing would be
        // taken.
        if (limit_reached()) {
            for (const Candidate& candidate : candidates)
                pictures.push_back(PdfPagePicture{kLimitComment, candidate.y});
            counts.limit_skipped += candidates.size();
            continue;
        }

        const std::uint32_t width = render_target_width(page.width, page.height);
        // Taken from the rounded width, so that both sides share one scale: a page of 612 x 792
        // drawn 1224 wide has scale 2 and height 1584.
        const double scale = static_cast<double>(std::max<std::uint32_t>(width, 1)) / std::fmax(page.width, 1.0f);
        const std::uint32_t height = std::max<std::uint32_t>(to_u32(std::round(page.height * scale)), 1);
        // Widened first, as the product of two 32-bit sizes could wrap around and pass the test.
        if (static_cast<std::uint64_t>(width) * height > kMaxRenderPixels) {
            logger->warn("PDF pictures: page {} of {} would take {} x {} pixels; not drawn", number, path_text, width, height);
            for (const Candidate& candidate : candidates)
                pictures.push_back(PdfPagePicture{kOversizedComment, candidate.y});
            counts.oversized_skipped += candidates.size();
            continue;
        }
        auto rendered = render(static_cast<int>(index), width, height, scale);
        if (!rendered) {
            logger->warn("PDF pictures: rendering page {} of {} failed: {}", number, path_text,
                         rendered.error().message());
            for (const Candidate& candidate : candidates)
                pictures.push_back(PdfPagePicture{kRenderFailedComment, candidate.y});
            counts.render_failed += candidates.size();
            continue;
        }
        const PdfRender& bitmap = *rendered;
        // Bytes per row, from the buffer's real size, so rows with padding at their end are read
        // correctly.
        const std::size_t stride = bitmap.rgba.size() / std::max<std::uint32_t>(bitmap.height, 1);
        // Pixels per point of the bitmap received, which needn't have the width asked for.
        const double k = static_cast<double>(std::max<std::uint32_t>(bitmap.width, 1)) / std::fmax(page.width, 1.0f);

        for (const Candidate& candidate : candidates) {
            if (limit_reached()) {
                pictures.push_back(PdfPagePicture{kLimitComment, candidate.y});
                ++counts.limit_skipped;
                continue;
            }
            std::optional<RgbaCrop> crop;
            if (candidate.crop) {
                // Page y grows upwards and bitmap rows downwards, so top and bottom swap: on a
                // page 792 high with k = 2, a rectangle from 600 to 700 takes rows 184 to 384. Low
                // edges round down and high edges up to keep partly covered pixels.
                const std::uint32_t x0 = to_u32(std::floor(candidate.rect.left * k));
                const std::uint32_t y0 = to_u32(std::floor((page.height - candidate.rect.top) * k));
                const std::uint32_t x1 = std::min(to_u32(std::ceil(candidate.rect.right * k)), bitmap.width);
                const std::uint32_t y1 = std::min(to_u32(std::ceil((page.height - candidate.rect.bottom) * k)), bitmap.height);
                // Less than two pixels wide or high: skipped, with no entry in the layout.
                if (x1 <= x0 + 1 || y1 <= y0 + 1)
                    continue;
                crop = crop_rgba(bitmap.rgba, stride, x0, y0, x1, y1);
                if (!crop)
                    continue;
            } else if (stride == static_cast<std::size_t>(bitmap.width) * 4) {
                crop = RgbaCrop{bitmap.rgba, bitmap.width, bitmap.height};
            } else {
                crop = crop_rgba(bitmap.rgba, stride, 0, 0, bitmap.width, bitmap.height);
                if (!crop)
                    continue;
            }
            auto png = encode_png_rgba(crop->bytes, crop->width, crop->height);
            if (!png) {
                logger->warn("PDF pictures: PNG encoding failed on page {}: {}", number, png.error().message());
                continue;
            }
            // Counted and measured before the move below empties the PNG, and whether or not the
            // collector then stores it.
            ++captured;
            picture_bytes += png->size();
            const ImagePlacement placed = detect_image_format(collector, std::move(*png), std::nullopt);
            if (const auto* stored = std::get_if<placement::Stored>(&placed))
                pictures.push_back(PdfPagePicture{image_markdown_link(candidate.alt, stored->name), candidate.y});
            else
                pictures.push_back(PdfPagePicture{image_omitted_comment(placed), candidate.y});
        }
    }
    if (captured != 0)
        logger->info("PDF pictures: {} captured ({} kB) from {} in {}", captured, picture_bytes / 1024, path_text,
                     elapsed_text(clock() - started));
    return counts;
}

} // namespace ostrel::convert
