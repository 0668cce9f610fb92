/*
 * Sorts each picture offered to an ImageCollector into a placement: kept, or refused for its size,
 * its format, the document's limits or a failed read. A read result goes through
 * detect_image_read_result to the overload that hashes, then to the one taking a digest, which
 * alone adds assets. The collector is the only state and carries names, totals and counts from
 * call to call. The link and the omission comment are built from a single outcome, while
 * image_summary_notes reads the totals, so it belongs after the last picture.
 */
#include "convert/assets/image_assets.hpp"

#include <algorithm>
#include <cstring>

#include "util/counted_words.hpp"
#include "util/content_hash.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

// A recognised format: a displayable one has its extension, the others only a display name.
struct Recognised {
    // Views a string literal, so it stays valid after the Recognised itself is gone.
    std::string_view extension; // empty when it cannot be displayed
    std::string display_name;
};

bool starts_with_bytes(std::string_view bytes, std::string_view prefix, std::size_t offset = 0)
{
    // The size test comes first because compare throws when the offset lies past the end.
    return bytes.size() >= offset + prefix.size() && bytes.compare(offset, prefix.size(), prefix) == 0;
}

// Changes a to z only, whatever the locale, so the bytes of a multi-byte UTF-8 character pass
// through untouched.
std::string ascii_upper(std::string_view text)
{
    std::string upper(text);
    for (char& letter : upper)
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
    return upper;
}

// The signature table, rows tested in order; each row's length condition first.
Recognised recognise(std::string_view bytes, std::optional<std::string_view> source_name)
{
    using namespace std::string_view_literals;
    if (bytes.size() >= 8 && starts_with_bytes(bytes, "\x89PNG\r\n\x1a\n"sv))
        return {"png", ""};
    if (bytes.size() == 2 && starts_with_bytes(bytes, "BM"))
        return {"", "BMP"};
    if (bytes.size() >= 3 && starts_with_bytes(bytes, "\xFF\xD8\xFF"sv))
        return {"jpg", ""};
    if (bytes.size() >= 6 && (starts_with_bytes(bytes, "GIF87a") || starts_with_bytes(bytes, "GIF89a")))
        return {"gif", ""};
    // RIFF also opens other kinds of file, so the name at offset 8 decides; bytes 4 to 7 hold a
    // length and are not looked at.
    if (bytes.size() >= 12 && starts_with_bytes(bytes, "RIFF") && starts_with_bytes(bytes, "WEBP", 8))
        return {"webp", ""};
    if (bytes.size() >= 44 && starts_with_bytes(bytes, "\x20\x45\x4D\x46"sv, 40))
        return {"", "EMF"};
    // The sv suffix keeps the zero bytes: as a plain C string the second prefix would end after
    // its first byte and match far too much.
    if (bytes.size() >= 4 && (starts_with_bytes(bytes, "\xD7\xCD\xC6\x9A"sv) || starts_with_bytes(bytes, "\x01\x00\x09\x00"sv)))
        return {"", "WMF"};
    if (bytes.size() >= 4 && (starts_with_bytes(bytes, "II\x2A\x00"sv) || starts_with_bytes(bytes, "MM\x00\x2A"sv)))
        return {"", "TIFF"};
    if (bytes.size() >= 3 && starts_with_bytes(bytes, "BM"))
        return {"", "BMP"};
    if (bytes.size() >= 8 && starts_with_bytes(bytes, "\x00\x00\x00\x0C\x6A\x50\x20\x20"sv))
        return {"", "JPEG 2000"};
    if (bytes.size() >= 4 && starts_with_bytes(bytes, "%PDF"))
        return {"", "PDF"};
    // An SVG has no fixed first bytes, since a declaration or comment may precede its tag, so the
    // tag is searched for near the start, after the binary signatures have had their turn.
    const std::string_view head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 512));
    if (utf8::is_valid(head) && head.find("<svg") != std::string_view::npos)
        return {"", "SVG"};
    // The name supplies a label and never an extension, so it cannot make a picture displayable:
    // "scan.tga" gives "TGA", while "scan" and "scan." fall through to the unknown format.
    if (source_name) {
        auto dot = source_name->rfind('.');
        if (dot != std::string_view::npos && dot + 1 < source_name->size())
            return {"", ascii_upper(source_name->substr(dot + 1))};
    }
    return {"", "unknown format"};
}

bool is_lower_hex(char letter)
{
    return (letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'f');
}


} // namespace

ImagePlacement detect_image_format(ImageCollector& collector, std::string bytes,
                                   std::optional<std::string_view> source_name)
{
    if (bytes.size() > kMaxImageBytes) {
        ++collector.too_large;
        return placement::TooLarge{};
    }
    // Hashing is skipped for a format that cannot be displayed; the empty digest is never used,
    // because the other overload returns Unsupported before it builds a name.
    const std::string hash = recognise(bytes, source_name).extension.empty() ? std::string() : sha256_hex(bytes);
    return detect_image_format(collector, std::move(bytes), source_name, hash);
}

ImagePlacement detect_image_format(ImageCollector& collector, std::string bytes,
                                   std::optional<std::string_view> source_name, std::string_view digest_hex)
{
    // Callers with a known digest enter here directly, so the size is tested again. A picture
    // refused by the hashing overload never gets this far and is counted once.
    if (bytes.size() > kMaxImageBytes) {
        ++collector.too_large;
        return placement::TooLarge{};
    }
    Recognised format = recognise(bytes, source_name);
    if (format.extension.empty()) {
        // One entry per picture, repeats included, because the summary takes its image count from
        // this list's size.
        collector.unsupported_formats.push_back(format.display_name);
        return placement::Unsupported{std::move(format.display_name)};
    }
    std::string name = str_cat("img-", digest_hex.substr(0, 12), ".", format.extension);
    // Tested before the limits, so a repeat of a kept picture still gets its link when the
    // document is full, and it adds nothing to the totals.
    if (collector.stored_names.contains(name))
        return placement::Stored{std::move(name)};
    // Both limits are inclusive: the 500th picture is kept and the 501st refused, and eight
    // pictures of 25 MiB fill the 200 MiB exactly. A refusal changes no total, so a smaller
    // picture offered later may still fit.
    if (collector.assets.size() >= kMaxImagesPerDocument ||
        collector.total_bytes + bytes.size() > kMaxImageBytesPerDocument) {
        ++collector.over_limit;
        return placement::OverLimit{};
    }
    // Total, name set and asset list must change together, and the size has to be read before the
    // bytes are moved away.
    collector.total_bytes += bytes.size();
    collector.stored_names.insert(name);
    collector.assets.push_back({name, std::move(bytes)});
    return placement::Stored{std::move(name)};
}

ImagePlacement detect_image_read_result(ImageCollector& collector, ImageReadResult read_result,
                                        std::optional<std::string_view> source_name)
{
    if (auto* bytes = std::get_if<std::string>(&read_result))
        return detect_image_format(collector, std::move(*bytes), source_name);
    // Counted here since there are no bytes to pass on; the only alternative left after this test
    // is a failed read.
    if (std::holds_alternative<ImageOverSizeLimit>(read_result)) {
        ++collector.too_large;
        return placement::TooLarge{};
    }
    ++collector.unreadable;
    return placement::Unreadable{};
}

std::string image_markdown_link(std::string_view alt, std::string_view name)
{
    // Trimming comes after the replacement, so a line break at either end turns into a space and
    // is then dropped, while CR LF inside the text leaves two spaces.
    std::string text;
    for (char letter : alt) {
        if (letter == '\r' || letter == '\n')
            text += ' ';
        else if (letter == '[')
            text += "\\[";
        else if (letter == ']')
            text += "\\]";
        else
            text += letter;
    }
    return str_cat("![", trim_white_space(text), "](assets/", name, ")");
}

std::string image_omitted_comment(const ImagePlacement& placement)
{
    // There is one overload for each alternative, so a new placement does not compile until its
    // text is added here.
    struct Visitor {
        std::string operator()(const placement::Stored&) const { return ""; }
        std::string operator()(const placement::Unsupported& value) const
        {
            return str_cat("<!-- [image omitted: ", value.format, "] -->");
        }
        std::string operator()(const placement::TooLarge&) const { return "<!-- [image omitted: too large] -->"; }
        std::string operator()(const placement::OverLimit&) const { return "<!-- [image omitted: too large] -->"; }
        std::string operator()(const placement::Unreadable&) const { return "<!-- [image omitted] -->"; }
        std::string operator()(const placement::Linked&) const { return "<!-- [image omitted: linked file] -->"; }
    };
    return std::visit(Visitor{}, placement);
}

std::vector<std::string> image_summary_notes(const ImageCollector& collector)
{
    std::vector<std::string> notes;
    if (const std::uint64_t count = collector.unsupported_formats.size(); count > 0) {
        // Sorted on a copy, as the collector is const, and because unique drops only neighbouring
        // repeats. SVG, EMF, SVG reads as 3 images with the list "EMF, SVG".
        std::vector<std::string> formats = collector.unsupported_formats;
        std::sort(formats.begin(), formats.end());
        formats.erase(std::unique(formats.begin(), formats.end()), formats.end());
        std::string list;
        for (const auto& format : formats)
            list += (list.empty() ? "" : ", ") + format;
        notes.push_back(str_cat(counted(count, "image"), " in a format Ostrel cannot display (", list, ") ",
                                was_were(count), " left out"));
    }
    // The limits in this sentence and the next are written out, so they must be changed along with
    // the constants in the header.
    if (const auto count = collector.too_large; count > 0)
        notes.push_back(str_cat(counted(count, "image"), " larger than 25 MB ", was_were(count), " left out"));
    if (const auto count = collector.over_limit; count > 0)
        notes.push_back(str_cat(counted(count, "image"), " beyond the import limit (500 images or 200 MB per document) ",
                                was_were(count), " left out"));
    if (const auto count = collector.linked; count > 0)
        notes.push_back(str_cat(counted(count, "image"), " linked from outside the file ", was_were(count), " not downloaded"));
    if (const auto count = collector.unreadable; count > 0)
        notes.push_back(str_cat(counted(count, "image"), " could not be read from the file and ", was_were(count), " left out"));
    notes.insert(notes.end(), collector.notes.begin(), collector.notes.end());
    return notes;
}

bool is_asset_file_name(std::string_view name)
{
    // The shortest length let through is 17, which makes index 16 readable below and lets
    // substr(17) yield an empty extension, refused at the end, instead of throwing.
    if (!name.starts_with("img-") || name.size() < 4 + 12 + 1)
        return false;
    for (std::size_t index = 4; index < 16; ++index)
        if (!is_lower_hex(name[index]))
            return false;
    if (name[16] != '.')
        return false;
    const std::string_view extension = name.substr(17);
    // These are the extensions recognise can give; a new displayable format has to be added in
    // both places.
    return extension == "png" || extension == "jpg" || extension == "gif" || extension == "webp";
}

} // namespace ostrel::convert
