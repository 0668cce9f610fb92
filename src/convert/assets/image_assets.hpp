#pragma once

// Pictures kept from a converted document. A converter offers every picture it meets to the one
// collector of its document, which recognises the format by its first bytes (never decoding it),
// names a displayable picture after its content ("img-" + the first 12 hexadecimal digits of its
// SHA-256 + its extension), drops repeats, applies the limits, and counts what it refused. The
// converter writes a link or a comment at the picture's place, then moves the kept pictures into
// its result and appends the summary notes to its warnings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

namespace ostrel::convert {

inline constexpr std::uint64_t kMaxImageBytes = 26'214'400;         // 25 MiB per picture
inline constexpr std::size_t kMaxImagesPerDocument = 500;
inline constexpr std::uint64_t kMaxImageBytesPerDocument = 209'715'200; // 200 MiB

struct ImageAsset {
    std::string name;  // "img-<12 hex>.<png|jpg|gif|webp>"
    std::string bytes; // exactly as handed in
};

struct ImageCollector {
    std::vector<ImageAsset> assets;
    std::vector<std::string> unsupported_formats;
    std::vector<std::string> notes;
    std::uint64_t total_bytes = 0;
    std::uint64_t too_large = 0;
    std::uint64_t over_limit = 0;
    std::uint64_t linked = 0;
    std::uint64_t unreadable = 0;

    // The names of `assets`, for the repeat check.
    std::unordered_set<std::string> stored_names;
};

namespace placement {
struct Stored { std::string name; };
struct Unsupported { std::string format; };
struct TooLarge {};
struct OverLimit {};
struct Unreadable {};
struct Linked {};
} // namespace placement

using ImagePlacement = std::variant<placement::Stored, placement::Unsupported, placement::TooLarge,
                                    placement::OverLimit, placement::Unreadable, placement::Linked>;

// What a converter got when it read a picture out of its source file.
struct ImageOverSizeLimit {};
struct ImageReadFailed {};
using ImageReadResult = std::variant<std::string, ImageOverSizeLimit, ImageReadFailed>;

// Offers one picture; `bytes` are taken over (kept or dropped). `source_name` (the picture's name
// inside the source) only names a format that is not recognised.
ImagePlacement detect_image_format(ImageCollector& collector, std::string bytes,
                                   std::optional<std::string_view> source_name);

// The same for bytes whose SHA-256 is known already (`digest_hex`, 64 hexadecimal digits).
ImagePlacement detect_image_format(ImageCollector& collector, std::string bytes,
                                   std::optional<std::string_view> source_name, std::string_view digest_hex);

// The same for a read that may have failed: over the size limit counts as too large, a failed
// read as unreadable.
ImagePlacement detect_image_read_result(ImageCollector& collector, ImageReadResult read_result,
                                        std::optional<std::string_view> source_name);

// "![<alt>](assets/<name>)", the alternative text on one line with "[" and "]" escaped, trimmed.
std::string image_markdown_link(std::string_view alt, std::string_view name);

// The HTML comment written in place of a picture that was not kept; empty for Stored.
std::string image_omitted_comment(const ImagePlacement& placement);

// The user's sentences about the pictures left out, then the collector's notes.
std::vector<std::string> image_summary_notes(const ImageCollector& collector);

// True exactly for "img-", 12 lowercase hexadecimal digits, ".", and png, jpg, gif or webp.
bool is_asset_file_name(std::string_view name);

} // namespace ostrel::convert
