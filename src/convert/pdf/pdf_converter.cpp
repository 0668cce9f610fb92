/*
 * Turns one PDF into a conversion result in two stages. Under the PDF lock, each page is read and
 * laid out into lines, and then the pictures are captured; everything needed later is gathered in
 * one extraction value. Once the lock is released, the layouts become Markdown, runs of line feeds
 * are collapsed and the ends trimmed. The warnings come last, because one of them depends on the
 * length of the finished Markdown. A failure or cancellation during extraction ends the conversion
 * without a partial result.
 */
#include "convert/pdf/pdf_converter.hpp"

#include <algorithm>
#include <memory>
#include <mutex>

#include "convert/pdf/pdf_page_markdown.hpp"
#include "convert/pdf/pdf_pictures.hpp"
#include "convert/pdf/pdf_reader.hpp"
#include "convert/pdf/pdf_text_phase.hpp"
#include "util/counted_words.hpp"
#include "util/log.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

// Counted in UTF-8 bytes of the trimmed Markdown, not in characters: 25 two-byte letters already
// reach 50 and bring no warning, while 49 ASCII letters do.
constexpr std::size_t kLittleTextBytes = 50;

// The lines in `pages` hold views into the blocks of `line_texts`, so the two must stay together
// until the Markdown is written. Moving the whole value is fine, since the blocks themselves do
// not move.
struct PdfExtraction {
    PdfLineTexts line_texts; // the texts of the pages' lines
    std::vector<PdfPageLayout> pages;
    FontSizeTally document_sizes;
    PictureCounts pictures;
    std::uint64_t decorative_skipped = 0;
};

// Reads the document under the PDF lock: the text phase, page by page, keeps each page's lines
// (its characters are dropped once the lines are built), then the picture phase. poppler always
// gives a page its text (a page without any has none), so no page is ever reported as unreadable;
// the loop ends early only at a page poppler cannot load.
Result<PdfExtraction> extract_pdf_document(PdfReaderModule& reader, const ConverterInput& input,
                                           ImageCollector& collector, std::vector<std::string>& warnings)
{
    auto document = OSTREL_TRY(reader.open(input.source_path));
    auto logger = log::get("ostrel_lib::convert::pdf");
    PdfExtraction extraction;
    std::vector<PdfPageInfo> infos;
    std::uint64_t unpositioned = 0;
    const int page_count = document->page_count();
    // These three are declared outside the loop so that each page reuses the buffers of the one
    // before.
    PdfReaderPage page;
    PdfPageChars read;
    PdfLayoutScratch layout_scratch;
    for (int index = 0; index < page_count; ++index) {
        // Checked before each page, so a cancellation during the text phase takes effect at the
        // next page; the picture phase gets the same flag.
        if (input.cancel && input.cancel->load())
            return fail("Conversion cancelled");
        // The pages read so far are still converted.
        if (!document->read_page(index, page))
            break;
        read_page_chars(page, read);
        unpositioned += read.unpositioned;
        PdfPageLayout layout = lay_out_page(read.chars, layout_scratch, extraction.line_texts);
        extraction.document_sizes.add(layout.sizes);
        // `pages` and `infos` grow together, one entry each per page read, so an index means the
        // same page in both when the pictures are captured.
        extraction.pages.push_back(std::move(layout));
        infos.push_back(std::move(read.info));
    }
    // One warning for the whole document, not one per page: the count is summed over the loop.
    if (unpositioned != 0) {
        logger->warn("PDF extraction: skipped {} character(s) with unreadable bounds in {}", unpositioned,
                     input.source_path_text);
        warnings.push_back(std::to_string(unpositioned) + " character(s) could not be positioned and were omitted");
    }

    // Needs the infos of all pages at once, hence after the loop.
    const ImageClassification classification = classify_page_images(infos);
    extraction.decorative_skipped = classification.decorative;
    // The renderer is opened at the first page drawn: a document without pictures never loads it.
    std::unique_ptr<PdfRenderDocument> drawn;
    // `drawn` is captured by reference and outlives each call, so later pages reuse the open
    // document. If loading or opening fails, the error is this call's result and `drawn` stays
    // null, so another call would try again.
    auto render = [&](int index, std::uint32_t width, std::uint32_t height, double scale) -> Result<PdfRender> {
        if (!drawn) {
            PdfRenderModule* renderer = OSTREL_TRY(load_pdf_renderer());
            drawn = OSTREL_TRY(renderer->open(input.source_path));
        }
        return drawn->render_page(index, width, height, scale);
    };
    extraction.pictures = OSTREL_TRY(capture_pdf_pictures(render, infos, classification, extraction.pages, collector,
                                                          input.cancel, input.source_path_text));
    return extraction;
}

void append_warnings(const PdfExtraction& extraction, std::string_view markdown, const ImageCollector& collector,
                     std::vector<std::string>& warnings)
{
    // Scanned pages already explain missing text, so the general hint about little text is given
    // only when there are none.
    const auto& scanned = extraction.pictures.scanned_pages;
    if (!scanned.empty()) {
        const std::uint64_t n = scanned.size();
        std::string numbers;
        for (const std::uint64_t page : scanned)
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(page);
        // Serves both "image" and "page". With pages 3 and 7 the sentence ends "scanned images
        // (pages 3, 7); the text on them was not recognized".
        const char* s = n == 1 ? "" : "s";
        warnings.push_back(counted(n, "page") + " " + (n == 1 ? "is a" : "are") + " scanned image" + s + " (page" + s +
                           " " + numbers + "); the text on " + (n == 1 ? "it" : "them") + " was not recognized");
    } else if (markdown.size() < kLittleTextBytes) {
        warnings.push_back("Very little text was extracted: this PDF may be scanned or image-based");
    }
    if (const std::uint64_t n = extraction.decorative_skipped; n != 0)
        warnings.push_back(counted(n, "repeated or decorative image") + " (logos, backgrounds, rules) " + was_were(n) +
                           " left out");
    if (const std::uint64_t n = extraction.pictures.limit_skipped; n != 0)
        warnings.push_back("The limit for pictures in one document (64 pictures, 100 MB or 20 s of rendering) was reached; " +
                           std::to_string(n) + " more " + was_were(n) + " left out");
    if (const std::uint64_t n = extraction.pictures.oversized_skipped; n != 0)
        warnings.push_back(counted(n, "picture") + " on pages too large to draw " + was_were(n) + " left out");
    if (const std::uint64_t n = extraction.pictures.render_failed; n != 0)
        warnings.push_back(counted(n, "picture") + " could not be rendered and " + was_were(n) + " left out");
    if (const std::uint64_t n = extraction.pictures.rotated_skipped; n != 0)
        warnings.push_back(counted(n, "picture") + " on rotated page" + (n == 1 ? "" : "s") + " " + was_were(n) +
                           " left out (rotated pages are not supported yet)");
    for (std::string& note : image_summary_notes(collector))
        warnings.push_back(std::move(note));
}

} // namespace

// `at` reads and `kept` writes in the same buffer. For "a\n\n\nb", "a" stays at 0, the run from 1
// to 4 is written as two feeds at 1 and 2, "b" moves from 4 to 3, and the text is cut to 4 bytes.
// In "\r\n\r\n\r\n" each feed is a run of one, so nothing changes.
std::string collapse_newline_runs(std::string text)
{
    // The text between runs of line feeds is moved a stretch at a time, not byte by byte.
    std::size_t kept = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // Without a further feed this is the text's end, so the last stretch goes through the same
        // copy before the loop stops.
        const std::size_t feed = std::min(text.find('\n', at), text.size());
        // Never to the right: `kept` is at most `at`.
        std::copy(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(feed),
                  text.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += feed - at;
        if (feed == text.size())
            break;
        const std::size_t run_end = std::min(text.find_first_not_of('\n', feed), text.size());
        // Writes one feed for a run of one and two for a longer run. `run_end` is found beforehand
        // and `kept` never passes `i`, so no unread text is overwritten.
        for (std::size_t i = feed; i < std::min(run_end, feed + 2); ++i)
            text[kept++] = '\n';
        at = run_end;
    }
    text.resize(kept);
    return text;
}

Result<ConversionResult> convert_pdf(const ConverterInput& input)
{
    ImageCollector collector;
    std::vector<std::string> warnings;
    PdfExtraction extraction;
    {
        // Held for the text and picture phases alike and released at the end of this block, also
        // on an early return; `extraction` is declared outside so that its data outlives the lock.
        std::lock_guard lock(pdfium_lock());
        PdfReaderModule* reader = OSTREL_TRY(load_pdf_reader());
        extraction = OSTREL_TRY(extract_pdf_document(*reader, input, collector, warnings));
    }
    ConversionResult result;
    // Only the pages are moved out. `extraction` keeps the line texts they view, and the counts
    // the warnings need.
    result.markdown =
        collapse_newline_runs(pdf_layouts_to_markdown(std::move(extraction.pages), extraction.document_sizes));
    const std::string_view trimmed = trim_white_space(result.markdown);
    // The offset is taken while the view still points into the unchanged string. Cutting the tail
    // first keeps it valid: "\n\nAb\n" has start 2 and length 2, is cut to 4 bytes, then loses its
    // first 2.
    const std::size_t start = static_cast<std::size_t>(trimmed.data() - result.markdown.data());
    result.markdown.resize(start + trimmed.size());
    result.markdown.erase(0, start);
    // Must follow the trimming, so that blanks at the ends do not count as text, and precede the
    // moves of `warnings` and `collector.assets` below.
    append_warnings(extraction, result.markdown, collector, warnings);
    result.title = input.fallback_title;
    result.source_format = "pdf";
    result.source_path = input.source_path_text;
    result.warnings = std::move(warnings);
    result.images = std::move(collector.assets);
    return result;
}

} // namespace ostrel::convert
