#pragma once

// The pictures of an export, read from their files: first the header alone (format and size in
// pixels, so that a picture too large to hold is refused before any pixel buffer exists), then,
// when the picture is drawn, a Cairo surface. A PNG is decoded with libpng; a JPEG is never
// decoded: its own bytes go into the PDF (Cairo's JPEG mime data), and libjpeg reads only its
// header.

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

#include "util/result.hpp"

namespace ostrel::pdf {

// At most this many pixels in one picture, and in all pictures of one export together.
inline constexpr std::uint64_t kMaxPicturePixels = 100'000'000;
inline constexpr std::uint64_t kMaxExportPixels = 400'000'000;

enum class PictureFormat { Png, Jpeg };

struct PictureHeader {
    PictureFormat format = PictureFormat::Png;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The header of the picture file at `path`, by its first bytes (not its name). Fails with a text
// naming the file when it is neither PNG nor JPEG, cannot be read, or has no pixels.
Result<PictureHeader> read_picture_header(const std::string& path);

// A surface that owns itself; null when empty.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The picture as a surface of header.width x header.height units to paint. Fails with a text
// naming the file when its data is damaged.
Result<SurfacePtr> load_picture(const std::string& path, const PictureHeader& header);

} // namespace ostrel::pdf
