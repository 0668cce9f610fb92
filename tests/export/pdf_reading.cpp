#include "export/pdf_reading.hpp"

#include <png.h>
#include <poppler.h>
#include <stdio.h>
#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace ostrel::testing {

std::string ReadPdf::all_text() const
{
    std::string text;
    for (const auto& page : pages)
        text += page + "\n";
    return text;
}

ReadPdf read_pdf(const std::vector<std::uint8_t>& bytes)
{
    ReadPdf read;
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GError* error = nullptr;
    PopplerDocument* document = poppler_document_new_from_bytes(data, nullptr, &error);
    g_bytes_unref(data);
    if (document == nullptr) {
        read.error = error != nullptr ? error->message : "unreadable";
        if (error != nullptr)
            g_error_free(error);
        return read;
    }
    read.valid = true;
    if (gchar* title = poppler_document_get_title(document)) {
        read.title = title;
        g_free(title);
    }
    const int page_count = poppler_document_get_n_pages(document);
    for (int page_idx = 0; page_idx < page_count; ++page_idx) {
        PopplerPage* page = poppler_document_get_page(document, page_idx);
        gchar* text = poppler_page_get_text(page);
        read.pages.emplace_back(text != nullptr ? text : "");
        // The right edge of the page's printed characters: one rectangle per character of its text.
        PopplerRectangle* boxes = nullptr;
        guint box_count = 0;
        if (text != nullptr && poppler_page_get_text_layout(page, &boxes, &box_count)) {
            const gchar* character = text;
            for (guint box_idx = 0; box_idx < box_count && *character != '\0'; ++box_idx) {
                if (!g_unichar_isspace(g_utf8_get_char(character)))
                    read.text_right = std::max(read.text_right, boxes[box_idx].x2);
                character = g_utf8_next_char(character);
            }
            g_free(boxes);
        }
        double page_width = 0;
        double page_height = 0;
        poppler_page_get_size(page, &page_width, &page_height);
        read.page_width = std::max(read.page_width, page_width);
        g_free(text);
        GList* mappings = poppler_page_get_image_mapping(page);
        for (GList* item = mappings; item != nullptr; item = item->next) {
            auto* mapping = static_cast<PopplerImageMapping*>(item->data);
            read.pictures.push_back(PdfPicture{page_idx, mapping->area.x2 - mapping->area.x1,
                                               mapping->area.y2 - mapping->area.y1});
        }
        poppler_page_free_image_mapping(mappings);
        g_object_unref(page);
    }
    PopplerFontInfo* info = poppler_font_info_new(document);
    PopplerFontsIter* iter = nullptr;
    while (poppler_font_info_scan(info, page_count, &iter)) {
        if (iter == nullptr)
            continue;
        do {
            const char* name = poppler_fonts_iter_get_name(iter);
            read.fonts.push_back(PdfFont{name != nullptr ? name : "", poppler_fonts_iter_is_embedded(iter) != 0,
                                         poppler_fonts_iter_is_subset(iter) != 0});
        } while (poppler_fonts_iter_next(iter));
        poppler_fonts_iter_free(iter);
        iter = nullptr;
    }
    poppler_font_info_free(info);
    g_object_unref(document);
    return read;
}

std::string without_subset_tag(const std::string& name)
{
    const auto plus = name.find('+');
    return plus == 6 ? name.substr(7) : name;
}

namespace {

void copy_font_fixture_face(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

void copy_code_face(const std::filesystem::path& folder)
{
    const std::filesystem::path source = "/usr/share/fonts/truetype/liberation2";
    copy_font_fixture_face(source / "LiberationMono-Regular.ttf", folder / "LiberationMono.ttf");
    copy_font_fixture_face(source / "LiberationMono-Bold.ttf", folder / "LiberationMono-Bold.ttf");
}

} // namespace

FontFixture liberation_sans_fixture(const std::filesystem::path& folder)
{
    const std::filesystem::path source = "/usr/share/fonts/truetype/liberation2";
    copy_font_fixture_face(source / "LiberationSans-Regular.ttf", folder / "LiberationSans.ttf");
    copy_font_fixture_face(source / "LiberationSans-Bold.ttf", folder / "LiberationSans-Bold.ttf");
    copy_font_fixture_face(source / "LiberationSans-Italic.ttf", folder / "LiberationSans-Italic.ttf");
    copy_code_face(folder);
    return FontFixture{folder / "LiberationSans.ttf", "LiberationSans-Bold", "LiberationSans-Italic", "LiberationSans",
                       folder / "LiberationMono.ttf", "LiberationMono"};
}

FontFixture opendyslexic_fixture(const std::filesystem::path& folder)
{
    const std::filesystem::path source = "/usr/share/fonts/opentype/opendyslexic";
    copy_font_fixture_face(source / "OpenDyslexic-Regular.otf", folder / "OpenDyslexic.otf");
    copy_font_fixture_face(source / "OpenDyslexic-Bold.otf", folder / "OpenDyslexic-Bold.otf");
    copy_code_face(folder);
    return FontFixture{folder / "OpenDyslexic.otf", "OpenDyslexic-Bold", "", "OpenDyslexic-Regular",
                       folder / "LiberationMono.ttf", "LiberationMono"};
}

std::vector<std::uint8_t> make_png(std::uint32_t width, std::uint32_t height, bool alpha)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const std::size_t channels = alpha ? 4 : 3;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * channels);
    for (std::uint32_t row = 0; row < height; ++row)
        for (std::uint32_t column = 0; column < width; ++column) {
            auto* pixel = &pixels[(static_cast<std::size_t>(row) * width + column) * channels];
            pixel[0] = static_cast<std::uint8_t>(column * 255 / std::max(1u, width - 1));
            pixel[1] = static_cast<std::uint8_t>(row * 255 / std::max(1u, height - 1));
            pixel[2] = static_cast<std::uint8_t>((row ^ column) & 0xff);
            if (alpha)
                pixel[3] = static_cast<std::uint8_t>(128 + (column & 127));
        }
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    bytes.resize(size);
    return bytes;
}

namespace {

void png_fixture_put_u32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xff));
}

void png_fixture_put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    png_fixture_put_u32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    png_fixture_put_u32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

} // namespace

std::vector<std::uint8_t> png_header_only(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    png_fixture_put_u32(header, width);
    png_fixture_put_u32(header, height);
    header.insert(header.end(), {1, 0, 0, 0, 0}); // 1-bit grey, the cheapest pixels to announce
    png_fixture_put_chunk(out, "IHDR", header);
    png_fixture_put_chunk(out, "IEND", {});
    return out;
}

std::vector<std::uint8_t> make_jpeg(std::uint32_t width, std::uint32_t height)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        for (std::uint32_t column = 0; column < width; ++column) {
            row[column * 3] = static_cast<std::uint8_t>(column);
            row[column * 3 + 1] = static_cast<std::uint8_t>(info.next_scanline);
            row[column * 3 + 2] = 90;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace ostrel::testing
