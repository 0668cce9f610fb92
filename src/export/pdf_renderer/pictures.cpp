#include "export/pdf_renderer/pictures.hpp"

#include <png.h>
#include <stdio.h> // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace ostrel::pdf {

namespace {

std::string file_name_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Result<std::string> read_file_start(const std::string& path, std::size_t count)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail("picture ", file_name_of(path), " could not be opened: ", std::strerror(errno));
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpeg_fail(j_common_ptr info)
{
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    (*info->err->format_message)(info, failure->message);
    std::longjmp(failure->jump, 1);
}

void jpeg_quiet(j_common_ptr, int) {}

// The size of the JPEG held in `file`, by libjpeg's reading of its header; false with `message`
// set when libjpeg refuses it. Plain data only in this frame: libjpeg leaves it by longjmp.
bool read_jpeg_size(FILE* file, std::uint32_t& width, std::uint32_t& height, char* message)
{
    jpeg_decompress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpeg_fail;
    failure.manager.emit_message = jpeg_quiet;
    if (setjmp(failure.jump) != 0) {
        std::strcpy(message, failure.message);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    width = info.image_width;
    height = info.image_height;
    jpeg_destroy_decompress(&info);
    return true;
}

Result<PictureHeader> read_jpeg_header(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return fail("picture ", file_name_of(path), " could not be opened: ", std::strerror(errno));
    PictureHeader header{PictureFormat::Jpeg, 0, 0};
    char message[JMSG_LENGTH_MAX] = {};
    const bool read = read_jpeg_size(file, header.width, header.height, message);
    std::fclose(file);
    if (!read)
        return fail("picture ", file_name_of(path), " is not a readable JPEG: ", message);
    return header;
}

// The size a PNG announces in its header chunk, which the format puts first: the signature, the
// chunk's length and "IHDR", then the width and the height (4 bytes each, big-endian). Read before
// libpng sees the file, so that a picture too large to hold is refused on its word alone.
Result<PictureHeader> read_png_header(const std::string& path)
{
    const std::string start = OSTREL_TRY(read_file_start(path, 24));
    if (start.size() < 24 || start.compare(12, 4, "IHDR") != 0)
        return fail("picture ", file_name_of(path), " is not a readable PNG: no header chunk");
    auto u32_at = [&start](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t idx = 0; idx < 4; ++idx)
            value = (value << 8) | static_cast<unsigned char>(start[at + idx]);
        return value;
    };
    return PictureHeader{PictureFormat::Png, u32_at(16), u32_at(20)};
}

void free_bytes(void* bytes) { std::free(bytes); }

Result<SurfacePtr> load_png(const std::string& path, const PictureHeader& header)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return fail("picture ", file_name_of(path), " is not a readable PNG: ", image.message);
    if (image.width != header.width || image.height != header.height) {
        png_image_free(&image);
        return fail("picture ", file_name_of(path), " changed while it was read");
    }
    const bool has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Cairo's pixels are native-endian 32-bit words, A R G B from the top byte: B G R A in memory on
    // this little-endian machine, which is libpng's BGRA.
    image.format = PNG_FORMAT_BGRA;
    SurfacePtr surface(cairo_image_surface_create(has_alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                  static_cast<int>(image.width), static_cast<int>(image.height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        png_image_free(&image);
        return fail("picture ", file_name_of(path), " is too large to hold in memory");
    }
    unsigned char* pixels = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    cairo_surface_flush(surface.get());
    if (!png_image_finish_read(&image, nullptr, pixels, stride, nullptr))
        return fail("picture ", file_name_of(path), " is a damaged PNG: ", image.message);
    if (has_alpha) {
        // Cairo wants the colours multiplied by the alpha.
        for (std::uint32_t row = 0; row < header.height; ++row) {
            unsigned char* pixel = pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride);
            for (std::uint32_t column = 0; column < header.width; ++column, pixel += 4) {
                const unsigned alpha = pixel[3];
                if (alpha == 255)
                    continue;
                for (int channel = 0; channel < 3; ++channel)
                    pixel[channel] = static_cast<unsigned char>((pixel[channel] * alpha + 127) / 255);
            }
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

Result<SurfacePtr> load_jpeg(const std::string& path, const PictureHeader& header)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return fail("picture ", file_name_of(path), " could not be opened: ", std::strerror(errno));
    const auto size = static_cast<std::size_t>(in.tellg());
    in.seekg(0);
    auto* bytes = static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size));
    if (bytes == nullptr)
        return fail("picture ", file_name_of(path), " is too large to hold in memory");
    if (!in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(size))) {
        std::free(bytes);
        return fail("picture ", file_name_of(path), " could not be read");
    }
    // A recording surface of the picture's size holds no pixels: the PDF takes the JPEG's own bytes
    // from the mime data, so nothing is ever decoded.
    const cairo_rectangle_t extents{0, 0, static_cast<double>(header.width), static_cast<double>(header.height)};
    SurfacePtr surface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extents));
    if (cairo_surface_set_mime_data(surface.get(), CAIRO_MIME_TYPE_JPEG, bytes, size, free_bytes, bytes) !=
        CAIRO_STATUS_SUCCESS) {
        std::free(bytes);
        return fail("picture ", file_name_of(path), " could not be attached");
    }
    return surface;
}

} // namespace

Result<PictureHeader> read_picture_header(const std::string& path)
{
    const std::string start = OSTREL_TRY(read_file_start(path, 8));
    PictureHeader header;
    if (start.size() >= 8 && std::memcmp(start.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
        header = OSTREL_TRY(read_png_header(path));
    else if (start.size() >= 3 && std::memcmp(start.data(), "\xff\xd8\xff", 3) == 0)
        header = OSTREL_TRY(read_jpeg_header(path));
    else
        return fail("picture ", file_name_of(path), " is neither a PNG nor a JPEG");
    if (header.width == 0 || header.height == 0)
        return fail("picture ", file_name_of(path), " has no pixels");
    return header;
}

Result<SurfacePtr> load_picture(const std::string& path, const PictureHeader& header)
{
    auto surface = header.format == PictureFormat::Png ? OSTREL_TRY(load_png(path, header))
                                                       : OSTREL_TRY(load_jpeg(path, header));
    // The same file drawn twice goes into the PDF once.
    const std::string id = "ostrel-picture:" + path;
    auto* id_bytes = static_cast<unsigned char*>(std::malloc(id.size()));
    if (id_bytes != nullptr) {
        std::memcpy(id_bytes, id.data(), id.size());
        if (cairo_surface_set_mime_data(surface.get(), CAIRO_MIME_TYPE_UNIQUE_ID, id_bytes, id.size(), free_bytes,
                                        id_bytes) != CAIRO_STATUS_SUCCESS)
            std::free(id_bytes);
    }
    return surface;
}

} // namespace ostrel::pdf
