#pragma once

// The pages of one reading of a PDF file through poppler itself, each read in one drawing: its
// text with one box per character and its font-size runs, laid out exactly as poppler-glib reports
// them, and the rectangles of its images.

#include <memory>
#include <string>

#include "convert/pdf/pdf_reader.hpp"

class GlobalParamsIniter;
class PDFDoc;
class Page;

namespace ostrel::convert {

class PopplerPageSource {
public:
    // A reading of its own of the file's `bytes`, which must outlive it. For use by one thread.
    explicit PopplerPageSource(const std::string& bytes);
    ~PopplerPageSource();
    PopplerPageSource(const PopplerPageSource&) = delete;
    PopplerPageSource& operator=(const PopplerPageSource&) = delete;

    // poppler's error code for a file it cannot open (errNone when it is open).
    int open_error() const;
    int page_count() const;

    // Loads every page of its document (loading a page loads the ones before it).
    void load_pages();

    // Fills `out` (its buffers reused) with the page at a 0-based index: its size as displayed,
    // whether it is turned, its text, the text's boxes and font runs (what poppler-glib's text,
    // text layout and text attributes give for the whole page), and the rectangles of its images.
    // False when poppler cannot load the page.
    bool read(int index, PdfReaderPage& out);

private:
    struct FontObjects;
    // Hands page `page` the font objects read for the pages before it (poppler_page_read.cpp).
    void share_font_objects(Page& page);

    std::unique_ptr<GlobalParamsIniter> m_params; // poppler's settings, kept while the document lives
    std::unique_ptr<PDFDoc> m_document;
    std::unique_ptr<FontObjects> m_font_objects; // before the document goes, after it is made
};

} // namespace ostrel::convert
