#pragma once

// The pictures sent with a PDF export and their checks. Nothing here touches the disk.
//
// The Markdown refers to picture `id` by an image whose destination is "export-image:" + id,
// written exactly "](export-image:<id>)" (prepare_pdf_markdown.hpp rewrites that text alone).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::exporting {

// One picture as the page sends it: all three keys required and text, other keys ignored.
struct ExportImage {
    std::string id;   // 16 to 32 of "a"-"z" and "0"-"9"
    std::string mime; // exactly "image/png" or "image/jpeg"
    std::string data; // the bytes in strict standard Base64
    // Or, for a picture whose bytes came beside the request's arguments, their count ("size")
    // and the bytes themselves (`data` is then empty).
    std::optional<std::size_t> size;
    std::optional<std::string> bytes;
};

// Refuses anything but an object (or an array of the fields) with the decoder's texts:
// "missing field `mime`", "invalid type: integer `5`, expected a string". A picture has its
// "data", or the "size" of its bytes sent beside the arguments; one with neither misses `data`.
Result<ExportImage> decode_json(const nlohmann::ordered_json& value, std::type_identity<ExportImage>);

// A picture that passed the checks, in the order of the list it came from.
struct PreparedImage {
    std::string id;
    std::string extension; // "png" or "jpg"
    std::string bytes;     // decoded
};

inline constexpr std::size_t kMaxExportImages = 256;
inline constexpr std::size_t kMinExportImageIdLength = 16;
inline constexpr std::size_t kMaxExportImageIdLength = 32;
inline constexpr std::size_t kMaxExportImageBase64Length = 34'952'536; // the Base64 length of 25 MiB
inline constexpr std::size_t kMaxExportImageBytes = 26'214'400;        // 25 MiB
inline constexpr std::size_t kMaxExportImagesTotalBytes = 104'857'600; // 100 MiB

// The pictures decoded and checked in list order; the first fault ends the whole export with its
// text:
//   more than 256 pictures (before any is decoded)  "too many export images"
//   an id of another length or character            "invalid export image id"
//   Base64 text, or decoded picture, too large      "export image <id> exceeds the size limit"
//   Base64 that is not canonical                    "export image <id> is not valid base64: <fault>"
//   decoded pictures together over 100 MiB          "export images exceed the total size limit"
//   PNG or JPEG type whose bytes are another kind   "image bytes do not match <mime>"
//   any other type (compared exactly)               "unsupported export image type: <mime>"
// Two pictures may share an id; both are kept. Each picture's Base64 text is released once it is
// decoded, so the list is consumed. A picture whose bytes came as they are is checked the same
// way but for the Base64.
Result<std::vector<PreparedImage>> validate_export_images(std::vector<ExportImage> images);

// Gives each picture of `images` that has a "size" its bytes, cut in list order from `bytes` (the
// bytes sent beside the arguments). Fails with "the export images' sizes do not match the bytes
// sent" when they do not add up to all of `bytes`, or when a picture has a size and no bytes came.
Result<void> attach_export_image_bytes(std::vector<ExportImage>& images, std::optional<std::string_view> bytes);

} // namespace ostrel::exporting
