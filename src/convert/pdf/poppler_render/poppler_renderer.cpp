// The PDF page renderer: poppler-glib draws a page with Cairo, for the pictures cut out of it. This
// file is the module ostrel-pdf-render.so, opened at the first page drawn (pdf_reader.hpp); it uses
// nothing of the program but the header-only result type.

#include <cairo.h>
#include <poppler.h>

#include <memory>
#include <string>

#include "convert/pdf/pdf_reader.hpp"

namespace ostrel::convert {
namespace {

// Gives up the pointer's one GObject reference instead of deleting the object, which lives on
// while another reference to it is held. A `std::unique_ptr` skips its deleter when it is empty,
// so `g_object_unref` is not called with null here.
template <class T>
struct GObjectDeleter {
    void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Takes over `error`. The message belongs to it, so the text is copied before the error is freed,
// and the caller must not use the error again. `otherwise` stands in when there is no error or it
// carries no message.
std::string take_message(GError* error, const char* otherwise)
{
    std::string message = error != nullptr && error->message != nullptr ? error->message : otherwise;
    if (error != nullptr)
        g_error_free(error);
    return message;
}

class PopplerRenderDocument final : public PdfRenderDocument {
public:
    explicit PopplerRenderDocument(GObjectPtr<::PopplerDocument> document) : m_document(std::move(document)) {}

    Result<PdfRender> render_page(int index, std::uint32_t width, std::uint32_t height, double scale) override
    {
        // The page comes with a reference of its own, which the pointer drops on every return
        // below.
        GObjectPtr<PopplerPage> page(poppler_document_get_page(m_document.get(), index));
        if (!page)
            return fail("the page could not be loaded");
        // Tested before the casts to `int`: 32767 is the longest side Cairo's image surfaces take.
        // A width of 40000 and a height of 100 fails here with "40000x100" in the message.
        if (width > 32767 || height > 32767)
            return fail("the picture would be ", width, "x", height, " pixels");
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
        // Cairo reports a failed creation through the surface's status, not with a null pointer,
        // and the failed surface is still released.
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            std::string cause = cairo_status_to_string(cairo_surface_status(surface));
            cairo_surface_destroy(surface);
            return fail(cause);
        }
        cairo_t* cr = cairo_create(surface);
        // A new ARGB32 surface is fully transparent, and a PDF page need not paint its own
        // background, so white paper goes down first.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        // With a scale of 2, a page 595 points wide covers 1190 pixels. The surface keeps the size
        // the caller gave, and what is drawn past its edges is cut off.
        cairo_scale(cr, scale, scale);
        poppler_page_render(page.get(), cr);
        // An error stays with the drawing context, so one look after the last call covers the
        // calls before it. It must be read before the context is destroyed.
        const cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        if (status != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return fail(cairo_status_to_string(status));
        }
        // Cairo requires this before the pixels are read directly, so that pending drawing has
        // reached them.
        cairo_surface_flush(surface);

        PdfRender render;
        render.width = width;
        render.height = height;
        render.rgba.resize(static_cast<std::size_t>(width) * height * 4);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (std::uint32_t y = 0; y < height; ++y) {
            // Cairo's rows start `stride` bytes apart, which can be more than `width * 4`; the
            // output rows are packed without padding. The two offsets are therefore computed
            // separately.
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(stride) * y);
            std::uint8_t* to = render.rgba.data() + static_cast<std::size_t>(y) * width * 4;
            for (std::uint32_t x = 0; x < width; ++x) {
                // Cairo keeps premultiplied ARGB in one native 32-bit word per pixel.
                const std::uint32_t pixel = row[x];
                const std::uint32_t alpha = pixel >> 24;
                std::uint32_t channels[3] = {(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
                // Undoes the premultiplication, rounding to the nearest value: a channel of 64
                // under alpha 128 becomes (64 * 255 + 64) / 128 = 128. Alpha 0 is handled apart
                // because it would divide by zero.
                for (std::uint32_t& channel : channels)
                    channel = alpha == 0 ? 0 : alpha == 255 ? channel : (channel * 255 + alpha / 2) / alpha;
                to[x * 4] = static_cast<std::uint8_t>(channels[0]);
                to[x * 4 + 1] = static_cast<std::uint8_t>(channels[1]);
                to[x * 4 + 2] = static_cast<std::uint8_t>(channels[2]);
                to[x * 4 + 3] = static_cast<std::uint8_t>(alpha);
            }
        }
        // `data` points into the surface, so the surface goes only after the last row has been
        // copied.
        cairo_surface_destroy(surface);
        return render;
    }

private:
    GObjectPtr<::PopplerDocument> m_document;
};

class PopplerRenderModule final : public PdfRenderModule {
public:
    Result<std::unique_ptr<PdfRenderDocument>> open(const std::filesystem::path& path) override
    {
        GError* error = nullptr;
        gchar* contents = nullptr;
        gsize length = 0;
        if (!g_file_get_contents(path.c_str(), &contents, &length, &error))
            return fail(take_message(error, "the file cannot be read"));
        // The bytes object takes over `contents` and frees it with its last reference, so there is
        // no `g_free` here, also when the document cannot be opened.
        GBytes* bytes = g_bytes_new_take(contents, length);
        ::PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, &error);
        g_bytes_unref(bytes); // the document keeps its own reference
        if (document == nullptr)
            return fail(take_message(error, "PDF document is damaged"));
        return std::unique_ptr<PdfRenderDocument>(
            std::make_unique<PopplerRenderDocument>(GObjectPtr<::PopplerDocument>(document)));
    }
};

} // namespace
} // namespace ostrel::convert

extern "C" __attribute__((visibility("default"))) ostrel::convert::PdfRenderModule* ostrel_pdf_render_module()
{
    // Made at the first call and kept for later ones; the caller gets a pointer it must not
    // delete.
    static ostrel::convert::PopplerRenderModule module;
    return &module;
}
