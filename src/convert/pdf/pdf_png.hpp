#pragma once

// The pictures cut out of rendered PDF pages, and their PNG files: our own small writer over zlib
// (one IDAT chunk, no row filter, deflate level 6), so a file is its compressed data + 57 bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace ostrel::convert {

struct RgbaCrop {
    std::vector<std::uint8_t> bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The rows y0..y1-1, columns x0..x1-1 of RGBA pixels with `stride` bytes per row; nothing when the
// corners are the wrong way round or a row would end beyond the buffer.
std::optional<RgbaCrop> crop_rgba(const std::vector<std::uint8_t>& pixels, std::size_t stride, std::uint32_t x0,
                                  std::uint32_t y0, std::uint32_t x1, std::uint32_t y1);

// The PNG file of straight RGBA pixels, rows from the top: colour type 2 when every pixel is
// opaque, else 6. Fails with "rgba buffer does not match WxH" on a buffer of another size.
Result<std::string> encode_png_rgba(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height);

} // namespace ostrel::convert
