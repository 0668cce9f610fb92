#include "poppler_image_rects.hpp"

#include <Gfx.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>

#include <algorithm>
#include <initializer_list>

namespace ostrel::convert {
namespace {

// poppler-glib already reports the file's complaints.
void quiet(ErrorCategory, Goffset, const char*) {}

// Draws nothing: notes the rectangle each image covers, as the unit square through the matrix
// the image is drawn with. It sees the images poppler-glib's image areas report, in the same
// order, and, like it, skips the contents of tiling patterns and shadings.
class ImageRectsOutputDev final : public OutputDev {
public:
    explicit ImageRectsOutputDev(std::vector<PdfReaderRect>& out) : m_out(out) {}

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    bool interpretType3Chars() override { return false; }
    bool useTilingPatternFill() override { return true; }
    bool tilingPatternFill(GfxState*, Gfx*, Catalog*, GfxTilingPattern*, const double*, int, int, int, int, double,
                           double) override
    {
        return true;
    }
    bool useShadedFills(int type) override { return type <= 7; }
    bool functionShadedFill(GfxState*, GfxFunctionShading*) override { return true; }
    bool axialShadedFill(GfxState*, GfxAxialShading*, double, double) override { return true; }
    bool radialShadedFill(GfxState*, GfxRadialShading*, double, double) override { return true; }
    bool gouraudTriangleShadedFill(GfxState*, GfxGouraudTriangleShading*) override { return true; }
    bool patchMeshShadedFill(GfxState*, GfxPatchMeshShading*) override { return true; }

    void drawImageMask(GfxState* state, Object*, Stream*, int, int, bool, bool, bool) override { note(state); }
    void setSoftMaskFromImageMask(GfxState* state, Object*, Stream*, int, int, bool, bool, double*) override
    {
        note(state);
    }
    void unsetSoftMaskFromImageMask(GfxState*, double*) override {}
    void drawImage(GfxState* state, Object*, Stream*, int, int, GfxImageColorMap*, bool, const int*, bool) override
    {
        note(state);
    }
    void drawMaskedImage(GfxState* state, Object*, Stream*, int, int, GfxImageColorMap*, bool, Stream*, int, int, bool,
                         bool) override
    {
        note(state);
    }
    void drawSoftMaskedImage(GfxState* state, Object*, Stream*, int, int, GfxImageColorMap*, bool, Stream*, int, int,
                             GfxImageColorMap*, bool) override
    {
        note(state);
    }

private:
    void note(const GfxState* state)
    {
        // An image fills the unit square of its own space; the matrix takes that to the page.
        const double* m = state->getCTM();
        double x1 = m[4];
        double x2 = m[4];
        double y1 = m[5];
        double y2 = m[5];
        for (const auto& [u, v] : {std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{1.0, 1.0}}) {
            const double x = m[0] * u + m[2] * v + m[4];
            const double y = m[1] * u + m[3] * v + m[5];
            x1 = std::min(x1, x);
            x2 = std::max(x2, x);
            y1 = std::min(y1, y);
            y2 = std::max(y2, y);
        }
        m_out.push_back(PdfReaderRect{x1, y1, x2, y2});
    }

    std::vector<PdfReaderRect>& m_out;
};

} // namespace

PopplerImageRects::PopplerImageRects(GBytes* bytes) : m_params(std::make_unique<GlobalParamsIniter>(quiet))
{
    gsize length = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &length));
    // The document takes the stream over; the stream only reads the bytes.
    m_document = std::make_unique<PDFDoc>(new MemStream(data, 0, static_cast<Goffset>(length), Object(objNull)));
}

PopplerImageRects::~PopplerImageRects()
{
    m_document.reset(); // before the settings it reads
}

void PopplerImageRects::load_pages()
{
    if (m_document->isOk() && m_document->getNumPages() > 0)
        m_document->getPage(m_document->getNumPages());
}

void PopplerImageRects::read(int index, std::vector<PdfReaderRect>& out)
{
    out.clear();
    if (!m_document->isOk() || index < 0 || index >= m_document->getNumPages())
        return;
    Page* page = m_document->getPage(index + 1);
    if (page == nullptr)
        return;
    ImageRectsOutputDev device(out);
    // As poppler-glib draws a page: 72 dots per inch (one per point), the crop box, the page's own
    // turn, its contents without its annotations.
    Gfx* gfx = page->createGfx(&device, 72.0, 72.0, 0, false, true, -1, -1, -1, -1, false, nullptr, nullptr);
    page->display(gfx);
    delete gfx;
}

} // namespace ostrel::convert
