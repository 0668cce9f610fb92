#pragma once

// Where a page's images are drawn, read from poppler's own drawing of the page. poppler-glib's
// image areas take an image's sides from its pixels' shape, so a picture stretched against its
// pixels (a square one drawn wide) comes back with its sides swapped, and its box at the wrong
// place on a turned page; the drawing matrix of each image tells its rectangle exactly.

#include <glib.h>

#include <memory>
#include <vector>

#include "convert/pdf/pdf_reader.hpp"

class GlobalParamsIniter;
class PDFDoc;

namespace ostrel::convert {

class PopplerImageRects {
public:
    // A reading of its own of the file's `bytes`, which must outlive it. For use by one thread.
    explicit PopplerImageRects(GBytes* bytes);
    ~PopplerImageRects();
    PopplerImageRects(const PopplerImageRects&) = delete;
    PopplerImageRects& operator=(const PopplerImageRects&) = delete;

    // Loads every page of its document (loading a page loads the ones before it).
    void load_pages();

    // Fills `out` with the rectangle of every image drawn on the page at a 0-based index, in
    // drawing order, those inside form objects included: points from the top-left corner of the
    // page as displayed (its turn applied), y down. Empty when the page cannot be loaded.
    void read(int index, std::vector<PdfReaderRect>& out);

private:
    std::unique_ptr<GlobalParamsIniter> m_params; // poppler's settings, kept while the document lives
    std::unique_ptr<PDFDoc> m_document;
};

} // namespace ostrel::convert
