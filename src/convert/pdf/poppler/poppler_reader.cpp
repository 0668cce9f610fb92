// The PDF reader: poppler's own interface reads the pages (poppler_page_read.hpp), poppler-glib
// opens the file, with the sentence for a damaged or locked one, and draws pages with Cairo for
// the renders. This file is the module ostrel-pdf-import.so; it uses nothing of the program but
// the header-only result type.

#include <cairo.h>
#include <sched.h>
#include <poppler.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "convert/pdf/pdf_reader.hpp"
#include "poppler_page_read.hpp"
#include "poppler_page_readers.hpp"

namespace ostrel::convert {
namespace {

template <class T>
struct GObjectDeleter {
    void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct GBytesDeleter {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;

std::string take_message(GError* error, const char* otherwise)
{
    std::string message = error != nullptr && error->message != nullptr ? error->message : otherwise;
    if (error != nullptr)
        g_error_free(error);
    return message;
}

// Threads reading pages ahead, each on a document of its own: poppler's work on the pages is most
// of the text phase, about three times the layout of the pages read, so one thread per processor
// this process may run on, up to four, keeps the layout fed. On one processor the pages are read
// here, each when it is asked for: a reader thread would only add its hand-overs.
constexpr int kMostPageReaders = 4;

int page_readers()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 2;
    return std::clamp(CPU_COUNT(&allowed), 1, kMostPageReaders);
}

class PopplerReaderDocument final : public PdfReaderDocument {
public:
    PopplerReaderDocument(GBytesPtr bytes, GObjectPtr<::PopplerDocument> document)
        : m_bytes(std::move(bytes)), m_document(std::move(document))
    {
        // The pages are read ahead on readings of their own; without any (or for a single page),
        // each page is read here when it is asked for.
        const int page_count = poppler_document_get_n_pages(m_document.get());
        std::vector<std::unique_ptr<PopplerPageSource>> readers;
        const int reader_count = std::min(page_readers(), page_count);
        for (int reader = 0; reader_count > 1 && reader < reader_count; ++reader)
            readers.push_back(std::make_unique<PopplerPageSource>(m_bytes.get()));
        if (!readers.empty())
            m_readers = std::make_unique<PopplerPageReaders>(std::move(readers), page_count);
    }

    int page_count() override { return poppler_document_get_n_pages(m_document.get()); }

    Result<void> read_page(int index, PdfReaderPage& out) override
    {
        // The converter asks for the pages in order; any other page is read here.
        if (m_readers && index == m_readers->next_index()) {
            if (!m_readers->take_next(out))
                return fail("page ", index + 1, " could not be loaded");
        } else {
            if (!m_source) {
                m_source = std::make_unique<PopplerPageSource>(m_bytes.get());
                m_source->load_pages(); // as a reader thread does, for the same reason
            }
            if (!m_source->read(index, out))
                return fail("page ", index + 1, " could not be loaded");
        }
        return ok();
    }

    Result<PdfRender> render_page(int index, std::uint32_t width, std::uint32_t height, double scale) override
    {
        GObjectPtr<PopplerPage> page(poppler_document_get_page(m_document.get(), index));
        if (!page)
            return fail("the page could not be loaded");
        if (width > 32767 || height > 32767)
            return fail("the picture would be ", width, "x", height, " pixels");
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            std::string cause = cairo_status_to_string(cairo_surface_status(surface));
            cairo_surface_destroy(surface);
            return fail(cause);
        }
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, scale, scale);
        poppler_page_render(page.get(), cr);
        const cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        if (status != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return fail(cairo_status_to_string(status));
        }
        cairo_surface_flush(surface);

        PdfRender render;
        render.width = width;
        render.height = height;
        render.rgba.resize(static_cast<std::size_t>(width) * height * 4);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (std::uint32_t y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(stride) * y);
            std::uint8_t* to = render.rgba.data() + static_cast<std::size_t>(y) * width * 4;
            for (std::uint32_t x = 0; x < width; ++x) {
                // Cairo keeps premultiplied ARGB in one native 32-bit word per pixel.
                const std::uint32_t pixel = row[x];
                const std::uint32_t alpha = pixel >> 24;
                std::uint32_t channels[3] = {(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
                for (std::uint32_t& channel : channels)
                    channel = alpha == 0 ? 0 : alpha == 255 ? channel : (channel * 255 + alpha / 2) / alpha;
                to[x * 4] = static_cast<std::uint8_t>(channels[0]);
                to[x * 4 + 1] = static_cast<std::uint8_t>(channels[1]);
                to[x * 4 + 2] = static_cast<std::uint8_t>(channels[2]);
                to[x * 4 + 3] = static_cast<std::uint8_t>(alpha);
            }
        }
        cairo_surface_destroy(surface);
        return render;
    }

private:
    GBytesPtr m_bytes; // the whole file, read by every reading of it
    GObjectPtr<::PopplerDocument> m_document;
    std::unique_ptr<PopplerPageSource> m_source; // for the pages read here, made at the first
    std::unique_ptr<PopplerPageReaders> m_readers; // last: they stop before the rest goes
};

class PopplerReaderModule final : public PdfReaderModule {
public:
    Result<std::unique_ptr<PdfReaderDocument>> open(const std::filesystem::path& path) override
    {
        // The file is read whole: poppler reads a file on disk in small pieces, one system call
        // each, which costs about a tenth of the text phase. (A mapping of the file would crash
        // the program if the file were cut short during the import.)
        GError* error = nullptr;
        gchar* contents = nullptr;
        gsize length = 0;
        if (!g_file_get_contents(path.c_str(), &contents, &length, &error))
            return fail(take_message(error, "the file cannot be read"));
        GBytesPtr bytes(g_bytes_new_take(contents, length));
        ::PopplerDocument* document = poppler_document_new_from_bytes(bytes.get(), nullptr, &error);
        // poppler's own sentence, such as "PDF document is damaged" or the one for a password.
        if (document == nullptr)
            return fail(take_message(error, "PDF document is damaged"));
        return std::unique_ptr<PdfReaderDocument>(
            std::make_unique<PopplerReaderDocument>(std::move(bytes), GObjectPtr<::PopplerDocument>(document)));
    }
};

} // namespace
} // namespace ostrel::convert

extern "C" __attribute__((visibility("default"))) ostrel::convert::PdfReaderModule* ostrel_pdf_reader_module()
{
    static ostrel::convert::PopplerReaderModule module;
    return &module;
}
