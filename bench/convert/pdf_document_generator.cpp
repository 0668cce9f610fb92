/*
 * Draws synthetic PDFs through Cairo, each from a fixed random seed, so that a second run picks
 * the same words and pixels. A PdfWriter owns the open file and the surface, and Cairo hands its
 * output back to PdfWriter::write, which stores and counts it; the writers that grow a file to a
 * size read that count between pages. The document is complete only once the PdfWriter is
 * destroyed. The benchmark reuses a file it finds in its cache, so a change here shows only when
 * that file is gone.
 */
#include "convert/pdf_document_generator.hpp"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

namespace ostrel::bench {

namespace {

constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;

// UTF-8, as cairo_show_text expects. The last word is two literals because an e straight after
// \x9F would be read as another hex digit.
const char* const kWords[] = {"contract", "payment", "party", "clause", "term", "notice", "delivery", "invoice",
                              "liability", "warranty", "shall", "within", "days", "written", "consent", "agreement",
                              "the", "of", "and", "to", "in", "any", "such", "by", "this", "other", "Zahlung",
                              "umowa", "r\xC3\xA9sum\xC3\xA9", "na\xC3\xAFve", "stra\xC3\x9F" "e"};

// The limit counts bytes, and the first word that does not fit ends the text. With a limit of 30
// and 24 bytes so far, "party" still fits (24 + 5 + 1 = 30) while "notice" ends the text at 24.
std::string words_up_to(std::mt19937& random, std::size_t chars)
{
    std::string text;
    while (true) {
        const std::string word = kWords[random() % std::size(kWords)];
        if (text.size() + word.size() + 1 > chars)
            return text;
        if (!text.empty())
            text += ' ';
        text += word;
    }
}

struct PdfWriter {
    explicit PdfWriter(const std::filesystem::path& path)
    {
        file = std::fopen(path.c_str(), "wb");
        // Cairo keeps this object's address for its callbacks, so a PdfWriter must stay where it
        // was built.
        surface = cairo_pdf_surface_create_for_stream(&PdfWriter::write, this, kPageWidth, kPageHeight);
        cr = cairo_create(surface);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    }
    ~PdfWriter()
    {
        // The file is closed last: finishing the surface still calls write, which needs it.
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
        std::fclose(file);
    }
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length)
    {
        auto* self = static_cast<PdfWriter*>(closure);
        self->written += length;
        return std::fwrite(data, 1, length, self->file) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }
    void text(double x, double y, double size, const std::string& line)
    {
        cairo_set_font_size(cr, size);
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, line.c_str());
    }

    std::FILE* file = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::size_t written = 0;
};

void text_page(PdfWriter& writer, std::mt19937& random, std::size_t number)
{
    cairo_set_source_rgb(writer.cr, 0, 0, 0);
    writer.text(72, 72, 18, "Chapter " + std::to_string(number) + " " + words_up_to(random, 30));
    double y = 110;
    int line = 0;
    while (y < kPageHeight - 72) {
        if (line % 12 == 11) {
            y += 12; // a paragraph gap
        } else if (line % 25 == 7) {
            writer.text(72, y, 10, std::to_string(line / 25 + 1) + ". " + words_up_to(random, 80));
        } else if (line == 30) {
            writer.text(72, y, 10, "Definitions and terms ......................................... " + std::to_string(number));
        } else {
            writer.text(72, y, 10, words_up_to(random, 90) + (line % 5 == 4 ? " exam-" : ""));
        }
        y += 12;
        ++line;
    }
    cairo_show_page(writer.cr);
}

// A picture of `columns` × `rows` pixels: smooth for a scan (its pattern shifted by `shift`, so
// that no two scans are the same), noisy when it should not compress.
cairo_surface_t* make_picture(int columns, int rows, std::mt19937& random, bool noisy, int shift = 0)
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns, rows);
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < rows; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(stride) * y);
        for (int x = 0; x < columns; ++x) {
            // The smooth pattern is blocks of 40 × 17 pixels in 0xE0E0E0 and 0xA0A0A0. It repeats
            // after a shift of 80, so up to 80 scans differ; the benchmark asks for 64.
            const std::uint32_t grey = noisy ? random() & 0xFFFFFF : 0xE0E0E0 - (((x + shift) / 40 + y / 17) % 2) * 0x404040;
            row[x] = grey;
        }
    }
    cairo_surface_mark_dirty(image);
    return image;
}

void picture_page(PdfWriter& writer, cairo_surface_t* image, double x, double y, double width, double height)
{
    cairo_save(writer.cr);
    // Moving before scaling keeps x and y in points; after the scale one unit is one picture
    // pixel.
    cairo_translate(writer.cr, x, y);
    cairo_scale(writer.cr, width / cairo_image_surface_get_width(image), height / cairo_image_surface_get_height(image));
    cairo_set_source_surface(writer.cr, image, 0, 0);
    cairo_paint(writer.cr);
    cairo_restore(writer.cr);
}

} // namespace

void write_text_pdf(const std::filesystem::path& path, std::size_t pages)
{
    PdfWriter writer(path);
    std::mt19937 random(11);
    for (std::size_t page = 0; page < pages; ++page)
        text_page(writer, random, page + 1);
}

void write_dense_pdf(const std::filesystem::path& path, std::size_t chars)
{
    PdfWriter writer(path);
    std::mt19937 random(12);
    cairo_set_source_rgb(writer.cr, 0, 0, 0);
    std::size_t written = 0;
    double y = 20;
    // Each row holds four cells of at most 28 bytes, so the text passes chars by less than one
    // cell. A count too large for the 153 rows ends at the foot of the page.
    while (written < chars && y < kPageHeight - 10) {
        for (int column = 0; column < 4 && written < chars; ++column) {
            const std::string cell = words_up_to(random, 28);
            writer.text(20 + column * 145.0, y, 4, cell);
            written += cell.size();
        }
        y += 5;
    }
    cairo_show_page(writer.cr);
}

void write_scanned_pdf(const std::filesystem::path& path, std::size_t pages)
{
    PdfWriter writer(path);
    std::mt19937 random(13);
    for (std::size_t page = 0; page < pages; ++page) {
        cairo_surface_t* image = make_picture(1275, 1650, random, false, static_cast<int>(page)); // 150 dpi
        picture_page(writer, image, 0, 0, kPageWidth, kPageHeight);
        cairo_surface_destroy(image);
        cairo_show_page(writer.cr);
    }
}

void write_text_pdf_of_size(const std::filesystem::path& path, std::size_t bytes)
{
    PdfWriter writer(path);
    std::mt19937 random(14);
    // Checked between pages, and without what Cairo writes on finishing, so the file ends up
    // larger than the size asked for.
    for (std::size_t page = 0; writer.written < bytes; ++page)
        text_page(writer, random, page + 1);
}

void write_picture_pdf_of_size(const std::filesystem::path& path, std::size_t bytes)
{
    PdfWriter writer(path);
    std::mt19937 random(15);
    for (std::size_t page = 0; writer.written < bytes; ++page) {
        cairo_set_source_rgb(writer.cr, 0, 0, 0);
        writer.text(72, 72, 12, "Figure " + std::to_string(page + 1) + " " + words_up_to(random, 60));
        // A little lower on every page: a picture at the same place on most pages would be a logo.
        cairo_surface_t* image = make_picture(1200, 900, random, true);
        // The top runs from 100 to 299, so the lowest picture ends at 650 on the 792-point page.
        // 468 / 1200 and 351 / 900 are both 0.39, which keeps the pixels square.
        picture_page(writer, image, 72, 100 + static_cast<double>(page % 200), 468, 351);
        cairo_surface_destroy(image);
        cairo_show_page(writer.cr);
    }
}

} // namespace ostrel::bench
