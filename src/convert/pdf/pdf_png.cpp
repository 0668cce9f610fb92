/*
 * Cuts rectangles out of RGBA pixels and writes such pixels as a PNG file held in a string. The
 * encoder first settles on three or four bytes per pixel, lays the rows out behind one filter byte
 * each, compresses them as a single stream, and then appends three chunks to the signature. Both
 * public functions check sizes before they read pixels, and no state is kept between calls.
 */
#include "convert/pdf/pdf_png.hpp"

#include <zlib.h>

#include <algorithm>

namespace ostrel::convert {

namespace {

constexpr std::size_t kDeflateStep = 32 * 1024;

// Most significant byte first, as PNG stores its integers: 258 becomes 00 00 01 02.
void put_u32(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

void put_chunk(std::string& out, const char type[4], const std::string& data)
{
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    // The checksum covers type and data but not the length, so the start is noted once the length
    // is written.
    const std::size_t type_at = out.size();
    out.append(type, 4);
    out += data;
    const auto* checked = reinterpret_cast<const Bytef*>(out.data() + type_at);
    put_u32(out, static_cast<std::uint32_t>(crc32(0, checked, static_cast<uInt>(4 + data.size()))));
}

Result<std::string> deflate_level6(const std::vector<std::uint8_t>& raw)
{
    z_stream stream{};
    if (deflateInit(&stream, 6) != Z_OK)
        return fail("the compressor could not start");
    std::string out;
    stream.next_in = const_cast<Bytef*>(raw.data());
    std::size_t left = raw.size();
    int status = Z_OK;
    do {
        // avail_in is narrower than size_t on 64-bit systems, so input goes in by pieces of at
        // most 1 GiB. Z_FINISH comes with the last piece, which for empty input is also the first.
        const uInt take = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
        stream.avail_in = take;
        left -= take;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer may mean more is waiting; space left over means the piece is used
        // up.
        do {
            const std::size_t at = out.size();
            out.resize(at + kDeflateStep);
            // Taken afresh each round, because the resize may have moved the string.
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + at);
            stream.avail_out = kDeflateStep;
            status = deflate(&stream, flush);
            out.resize(at + kDeflateStep - stream.avail_out);
            if (status == Z_STREAM_ERROR) {
                deflateEnd(&stream);
                return fail("the compressor failed");
            }
        } while (stream.avail_out == 0);
    } while (left > 0);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return fail("the compressor did not finish");
    return out;
}

} // namespace

std::optional<RgbaCrop> crop_rgba(const std::vector<std::uint8_t>& pixels, std::size_t stride, std::uint32_t x0,
                                  std::uint32_t y0, std::uint32_t x1, std::uint32_t y1)
{
    if (x1 < x0 || y1 < y0)
        return std::nullopt;
    RgbaCrop crop;
    // Equal corners give an empty crop, not a failure; encode_png_rgba refuses one.
    crop.width = x1 - x0;
    crop.height = y1 - y0;
    const std::size_t row_bytes = static_cast<std::size_t>(crop.width) * 4;
    crop.bytes.reserve(row_bytes * crop.height);
    for (std::uint32_t y = y0; y < y1; ++y) {
        const std::size_t start = static_cast<std::size_t>(x0) * 4 + stride * y;
        // Testing start first keeps the subtraction from wrapping around.
        if (start > pixels.size() || row_bytes > pixels.size() - start)
            return std::nullopt;
        crop.bytes.insert(crop.bytes.end(), pixels.begin() + static_cast<std::ptrdiff_t>(start),
                          pixels.begin() + static_cast<std::ptrdiff_t>(start + row_bytes));
    }
    return crop;
}

Result<std::string> encode_png_rgba(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0 || pixels.size() != static_cast<std::size_t>(width) * 4 * height)
        return fail("rgba buffer does not match ", width, "x", height);
    bool opaque = true;
    for (std::size_t at = 3; at < pixels.size() && opaque; at += 4)
        opaque = pixels[at] == 255;
    // Alpha is dropped when it says nothing: a row of two opaque pixels takes 1 + 2 × 3 = 7 raw
    // bytes, otherwise 9.
    const std::size_t per_pixel = opaque ? 3 : 4;

    std::vector<std::uint8_t> raw;
    raw.reserve((per_pixel * width + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * width * 4;
        for (std::uint32_t x = 0; x < width; ++x)
            raw.insert(raw.end(), row + x * 4, row + x * 4 + per_pixel);
    }
    const std::string compressed = OSTREL_TRY(deflate_level6(raw));

    std::string header;
    put_u32(header, width);
    put_u32(header, height);
    header += static_cast<char>(8);
    header += static_cast<char>(opaque ? 2 : 6);
    header += std::string(3, '\0');

    std::string png("\x89PNG\r\n\x1A\n", 8);
    // 57 = 8 for the signature, 3 × 12 for each chunk's length, type and checksum, and 13 of
    // header data.
    png.reserve(compressed.size() + 57);
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", compressed);
    put_chunk(png, "IEND", std::string());
    return png;
}

} // namespace ostrel::convert
