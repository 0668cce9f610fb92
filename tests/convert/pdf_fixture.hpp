#pragma once

// PDFs the PDF tests write themselves: pages of text and pictures through Cairo's PDF surface, and
// hand-written files for what Cairo cannot make (a turned page, no pages). The text is set in a
// monospaced font (a 12-point character is 7.2 points wide), so the tests know where lines end.
// Positions are Cairo's:
// points from the top-left corner of the page, a text's y its baseline.

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ostrel::testing {

struct PdfTextRun {
    double x = 72;
    double y = 72;
    double size = 12;
    std::string text;
};

struct PdfPicture {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    std::uint32_t rgb = 0xCC2200; // the colour it is filled with (pictures of one colour are one asset)
    int columns = 0; // its pixels, when set; otherwise one per 4 points of the shape it is drawn in
    int rows = 0;
};

struct PdfPageSpec {
    double width = 612;
    double height = 792;
    std::vector<PdfTextRun> texts;
    std::vector<PdfPicture> pictures;
};

inline void draw_pdf_picture(cairo_t* cr, const PdfPicture& picture)
{
    const int columns = picture.columns > 0 ? picture.columns : std::max(1, static_cast<int>(picture.width / 4));
    const int rows = picture.rows > 0 ? picture.rows : std::max(1, static_cast<int>(picture.height / 4));
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns, rows);
    cairo_t* fill = cairo_create(image);
    cairo_set_source_rgb(fill, ((picture.rgb >> 16) & 0xFF) / 255.0, ((picture.rgb >> 8) & 0xFF) / 255.0,
                         (picture.rgb & 0xFF) / 255.0);
    cairo_paint(fill);
    cairo_destroy(fill);
    cairo_save(cr);
    cairo_translate(cr, picture.x, picture.y);
    cairo_scale(cr, picture.width / columns, picture.height / rows);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
}

inline void write_cairo_pdf(const std::filesystem::path& path, const std::vector<PdfPageSpec>& pages)
{
    const double first_width = pages.empty() ? 612 : pages.front().width;
    const double first_height = pages.empty() ? 792 : pages.front().height;
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), first_width, first_height);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    for (const PdfPageSpec& page : pages) {
        cairo_pdf_surface_set_size(surface, page.width, page.height);
        for (const PdfPicture& picture : page.pictures)
            draw_pdf_picture(cr, picture);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (const PdfTextRun& run : page.texts) {
            cairo_set_font_size(cr, run.size);
            cairo_move_to(cr, run.x, run.y);
            cairo_show_text(cr, run.text.c_str());
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

// Lines of 12-point text from (x, y) down, 14 points apart.
inline std::vector<PdfTextRun> pdf_lines(const std::vector<std::string>& lines, double x = 72, double y = 100,
                                         double size = 12, double leading = 14)
{
    std::vector<PdfTextRun> runs;
    for (const std::string& line : lines) {
        runs.push_back(PdfTextRun{x, y, size, line});
        y += leading;
    }
    return runs;
}

// A PDF file from its objects (numbered from 1 in order), with a correct cross-reference table.
inline std::string hand_written_pdf(const std::vector<std::string>& objects)
{
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        std::string number = std::to_string(offset);
        pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

inline std::string pdf_stream(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One US-letter page, turned by `rotate` degrees, showing a 2×3-pixel picture placed by the matrix
// `placement` (by default 200 points wide at (100, 300) from the bottom left of the unturned page)
// and, when `text` is set, that text.
inline std::string turned_page_pdf(int rotate, const std::string& text = "",
                                   const std::string& placement = "200 0 0 200 100 300")
{
    // 2×3 pixels: a picture drawn taller than wide (a scanned page) keeps its pixels' shape.
    const std::string pixels("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00\x10\x20\x30\x40\x50\x60", 18);
    std::string content = "q " + placement + " cm /Im1 Do Q";
    if (!text.empty())
        content += " BT /F1 12 Tf 72 700 Td (" + text + ") Tj ET";
    return hand_written_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " + std::to_string(rotate) +
            " /Resources << /XObject << /Im1 5 0 R >> /Font << /F1 6 0 R >> >> /Contents 4 0 R >>",
        pdf_stream("", content),
        pdf_stream("/Type /XObject /Subtype /Image /Width 2 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 8", pixels),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

inline std::string no_pages_pdf()
{
    return hand_written_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

} // namespace ostrel::testing
