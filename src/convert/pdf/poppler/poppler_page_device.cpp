#include "poppler_page_device.hpp"

#include <GfxState.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace ostrel::convert {

// As poppler-glib sets up its text device for a page: no file, physical layout, no fixed pitch,
// reading order rather than the content stream's.
PageDrawingDevice::PageDrawingDevice(std::vector<PdfReaderRect>& images)
    : TextOutputDev(nullptr, true, 0, false, false), m_images(images)
{
    setMergeCombining(false);
}

void PageDrawingDevice::join_accents()
{
    m_joining_accents = true;
    setMergeCombining(true);
}

void PageDrawingDevice::drawChar(GfxState* state, double x, double y, double dx, double dy, double originX,
                                 double originY, CharCode code, int bytes, const Unicode* u, int length)
{
    // Every character drawn passes here: a comparison or two for each of its code points.
    for (int i = 0; i < length; ++i)
        if (!is_plain(u[i]))
            note_rare(u[i]);
    TextOutputDev::drawChar(state, x, y, dx, dy, originX, originY, code, bytes, u, length);
}

void PageDrawingDevice::note_rare(Unicode c)
{
    if (!m_joining_accents && may_be_accent(c))
        join_accents();
}

void PageDrawingDevice::endActualText(GfxState* state)
{
    if (!m_joining_accents)
        join_accents();
    TextOutputDev::endActualText(state);
}

void PageDrawingDevice::note(const GfxState* state)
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
    m_images.push_back(PdfReaderRect{x1, y1, x2, y2});
}

} // namespace ostrel::convert
