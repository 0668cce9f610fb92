#pragma once

// The one drawing of a page that both gathers its text and notes where its images are drawn:
// poppler's text device, which draws no pictures, told to be handed the images too.

#include <TextOutputDev.h>

#include <vector>

#include "convert/pdf/pdf_reader.hpp"

namespace ostrel::convert {

// poppler's text device (set up as poppler-glib sets it up for a page's text) that also notes the
// rectangle each image covers, as the unit square through the matrix the image is drawn with:
// points from the top-left corner of the page as displayed, y down, in drawing order, those
// inside form objects included. poppler-glib's image areas take an image's sides from its
// pixels' shape, so a picture stretched against its pixels (a square one drawn wide) came back
// with its sides swapped, and its box at the wrong place on a turned page; the matrix tells the
// rectangle exactly.
//
// A text device is normally spared the images, the patterns and the shadings. Here the images
// come in and are noted, never decoded; the contents of tiling patterns and shadings are still
// skipped, so the text is what the text device alone gathers.
//
// poppler's text joins an accent drawn as a glyph of its own (a spacing acute, grave, caron, ...)
// to the letter it is drawn over, as that letter's combining mark. It tries that for every
// character against a table of such accents, which costs about a twentieth of reading a page, yet
// the join can only happen to a character that is such an accent or follows one. So the join is
// left off until the page's first character that may be an accent (or its first span of
// replacement text, whose characters are not seen here), and on for the rest of the page: until
// then no character is one, and none follows one, so the text comes out the same.
class PageDrawingDevice final : public TextOutputDev {
public:
    explicit PageDrawingDevice(std::vector<PdfReaderRect>& images);

    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX, double originY,
                  CharCode code, int bytes, const Unicode* u, int length) override;
    void endActualText(GfxState* state) override;

    bool needNonText() override { return true; }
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

    // A stencil mask, one filled with a pattern (drawn through the mask), an image, and one
    // masked by a stencil or by a soft mask: each notes its rectangle.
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
    // Whether `c` may be an accent poppler joins to a letter. Its table holds the spacing grave,
    // diaeresis, macron, acute and cedilla and the spacing modifiers from the circumflex to the
    // double acute; this takes in their neighbours too (Latin-1's signs between them, the other
    // modifier letters and the combining marks), so that it holds every one of them. A letter,
    // digit or punctuation mark of ASCII fails its first two comparisons.
    static bool may_be_accent(Unicode c)
    {
        return c == U'`' || (c >= 0xA8 && (c <= 0xB8 || (c >= 0x2B0 && c <= 0x36F)));
    }
    // Whether `c` is not such an accent: true of every character of ASCII but the grave accent.
    static bool is_plain(Unicode c) { return c < 0xA8 && c != U'`'; }
    [[gnu::cold]] void note_rare(Unicode c);
    void note(const GfxState* state);
    [[gnu::cold]] void join_accents();

    std::vector<PdfReaderRect>& m_images;
    bool m_joining_accents = false;
};

} // namespace ostrel::convert
