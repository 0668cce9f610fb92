#include "poppler_page_read.hpp"

namespace ostrel::convert {

void read_poppler_page(PopplerPage* page, int index, PopplerImageRects& images, PdfReaderPage& out)
{
    out.text.clear();
    out.char_boxes.clear();
    out.font_runs.clear();
    out.image_areas.clear();
    poppler_page_get_size(page, &out.width, &out.height);

    gchar* text = poppler_page_get_text(page);
    if (text != nullptr) {
        out.text = text;
        g_free(text);
    }
    PopplerRectangle* rects = nullptr;
    guint rect_count = 0;
    if (poppler_page_get_text_layout(page, &rects, &rect_count)) {
        out.char_boxes.resize(rect_count);
        for (guint i = 0; i < rect_count; ++i)
            out.char_boxes[i] = from_poppler(rects[i]);
    }
    g_free(rects);

    GList* attributes = poppler_page_get_text_attributes(page);
    for (GList* item = attributes; item != nullptr; item = item->next) {
        const auto* run = static_cast<PopplerTextAttributes*>(item->data);
        out.font_runs.push_back(PdfFontRun{run->start_index, run->end_index, run->font_size});
    }
    poppler_page_free_text_attributes(attributes);

    images.read(index, out.image_areas);
}

} // namespace ostrel::convert
