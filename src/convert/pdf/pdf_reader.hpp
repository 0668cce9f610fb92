#pragma once

// The PDF library as the converter sees it. The library (poppler) lives in a module of its own,
// ostrel-pdf-import.so beside the program, opened at the first PDF conversion: a launch, and every
// other import, loads none of its libraries. The module only reads: it hands over what poppler
// reports for a page, and the converter does the rest. Drawing pages for their pictures (poppler-glib
// on Cairo, with some twenty libraries more) is a second module, ostrel-pdf-render.so, opened at the
// first page that is drawn: a document of text alone loads none of it. Every use of either is made
// while `pdfium_lock()` is held, since a poppler document is not for use from two threads.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace ostrel::convert {

// A rectangle as poppler gives it: from the top-left corner of the page as displayed, y down.
struct PdfReaderRect {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
};

// A run of characters set in one font size (already the size on the page, any scaling applied).
struct PdfFontRun {
    int start_index = 0; // first character index of the run
    int end_index = 0;   // last character index of the run, inclusive
    double font_size = 0;
};

// What poppler reports for one page.
struct PdfReaderPage {
    std::u32string text; // code points, with poppler's own "\n" at line ends and " " at word breaks
    std::vector<PdfReaderRect> char_boxes; // one per character of `text`
    std::vector<PdfFontRun> font_runs;
    std::vector<PdfReaderRect> image_areas; // the drawn images, in drawing order
    double width = 0;  // as displayed (the page's rotation applied)
    double height = 0;
    bool rotated = false; // the page is turned by 90, 180 or 270 degrees
};

// A page drawn on white: straight RGBA, rows from the top.
struct PdfRender {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class PdfReaderDocument {
public:
    virtual ~PdfReaderDocument() = default;
    virtual int page_count() = 0;
    // Fills `page` (its buffers are reused from page to page) with the page at a 0-based index
    // below page_count(); fails when poppler cannot load it.
    virtual Result<void> read_page(int index, PdfReaderPage& page) = 0;
};

class PdfReaderModule {
public:
    virtual ~PdfReaderModule() = default;
    // Fails with poppler's message (a damaged file, a password).
    virtual Result<std::unique_ptr<PdfReaderDocument>> open(const std::filesystem::path& path) = 0;
};

class PdfRenderDocument {
public:
    virtual ~PdfRenderDocument() = default;
    // The page at a 0-based index drawn `width` pixels wide and `height` high, scaled by `scale`
    // pixels per page unit.
    virtual Result<PdfRender> render_page(int index, std::uint32_t width, std::uint32_t height, double scale) = 0;
};

class PdfRenderModule {
public:
    virtual ~PdfRenderModule() = default;
    // Fails with poppler's message (a damaged file, a password).
    virtual Result<std::unique_ptr<PdfRenderDocument>> open(const std::filesystem::path& path) = 0;
};

// The names of the modules' one entry points: `PdfReaderModule* ostrel_pdf_reader_module()` and
// `PdfRenderModule* ostrel_pdf_render_module()`.
inline constexpr const char* kPdfReaderModuleEntry = "ostrel_pdf_reader_module";
inline constexpr const char* kPdfRenderModuleEntry = "ostrel_pdf_render_module";

// Open the modules (once per process each; they stay loaded), every call of the module and of its
// libraries bound as it is opened.
Result<PdfReaderModule*> load_pdf_reader();
// The same for a reader opened just before its conversion: each call bound at its first use
// (program_module.hpp). Whichever of the two comes first opens the module.
Result<PdfReaderModule*> load_pdf_reader_for_first_use();
Result<PdfRenderModule*> load_pdf_renderer();

// The one process-wide lock around every use of the PDF library: PDF conversions run one at a time.
// A conversion that failed while holding it leaves it free.
std::mutex& pdfium_lock();

} // namespace ostrel::convert
