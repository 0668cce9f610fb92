#include "poppler_image_rects.hpp"

#include <Gfx.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>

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

// Whether the decoded content `stream` may hold an inline image: its operator "BI" stands alone
// (this also finds it in a string or a comment, where it is no image; that only costs the drawing
// it would have saved).
bool may_hold_inline_image(Stream* stream)
{
    std::string content;
    stream->fillString(content);
    stream->close();
    // PDF's white space: NUL, tab, line feed, form feed, carriage return and space.
    const auto is_space = [](char c) { return std::memchr(" \t\r\n\f", c, 6) != nullptr; };
    for (std::size_t at = content.find("BI"); at != std::string::npos; at = content.find("BI", at + 2))
        if ((at == 0 || is_space(content[at - 1])) && (at + 2 == content.size() || is_space(content[at + 2])))
            return true;
    return false;
}

bool may_draw_images_from(XRef* xref, Dict* resources, std::set<int>& seen, int depth);

// Whether drawing the content `streams` with `resources` may draw an image, as far as their
// resources and their text tell without drawing them: an image among their objects, a form
// (followed into its own resources and content) that may draw one, a soft mask (its group is
// drawn too), or an inline image. Anything it cannot read counts as an image.
bool may_draw_images(XRef* xref, const Object& streams, Dict* resources, std::set<int>& seen, int depth)
{
    if (depth > 8)
        return true;
    if (resources != nullptr && may_draw_images_from(xref, resources, seen, depth))
        return true;
    if (streams.isStream())
        return may_hold_inline_image(streams.getStream());
    if (streams.isArray()) {
        for (int i = 0; i < streams.arrayGetLength(); ++i) {
            Object part = streams.arrayGet(i);
            if (!part.isStream() || may_hold_inline_image(part.getStream()))
                return true;
        }
        return false;
    }
    return !streams.isNull();
}

bool may_draw_images_from(XRef* xref, Dict* resources, std::set<int>& seen, int depth)
{
    Object states = resources->lookup("ExtGState");
    if (states.isDict()) {
        for (int i = 0; i < states.dictGetLength(); ++i) {
            Object state = states.dictGetVal(i);
            if (!state.isDict())
                continue;
            Object mask = state.dictLookup("SMask");
            if (!mask.isNull() && !mask.isName("None"))
                return true;
        }
    }
    Object objects = resources->lookup("XObject");
    if (!objects.isDict())
        return false;
    for (int i = 0; i < objects.dictGetLength(); ++i) {
        const Object& reference = objects.dictGetValNF(i);
        if (reference.isRef() && !seen.insert(reference.getRefNum()).second)
            continue; // looked at already
        Object object = objects.dictGetVal(i);
        if (!object.isStream())
            continue;
        Dict* dict = object.streamGetDict();
        Object subtype = dict->lookup("Subtype");
        if (subtype.isName("Image"))
            return true;
        if (!subtype.isName("Form"))
            continue;
        Object own = dict->lookup("Resources");
        if (may_draw_images(xref, object, own.isDict() ? own.getDict() : nullptr, seen, depth + 1))
            return true;
    }
    return false;
}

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
    // Most pages of text draw no image: their resources and content tell so, which costs a small
    // part of drawing them.
    std::set<int> seen;
    Object contents = page->getContents();
    if (!may_draw_images(m_document->getXRef(), contents, page->getResourceDict(), seen, 0))
        return;
    ImageRectsOutputDev device(out);
    // As poppler-glib draws a page: 72 dots per inch (one per point), the crop box, the page's own
    // turn, its contents without its annotations.
    Gfx* gfx = page->createGfx(&device, 72.0, 72.0, 0, false, true, -1, -1, -1, -1, false, nullptr, nullptr);
    page->display(gfx);
    delete gfx;
}

} // namespace ostrel::convert
