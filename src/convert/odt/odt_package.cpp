/*
 * Reads content.xml, the body, and the title from an opened ODT package. The body is required, so
 * each failed check returns an error that names its reason. The title is optional, so a fault
 * there leaves the text gathered up to it or the caller's fallback. The two functions share no
 * state and can be called in either order.
 */
#include "convert/odt/odt_package.hpp"

#include "convert/office_xml/xml_reader.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

constexpr std::string_view kContentPart = "content.xml";
constexpr std::string_view kMetaPart = "meta.xml";

// Steps by the decoded length of each character and gives the byte offset of the first bad
// sequence: "ab" followed by a stray 0xFF gives 2. Valid text gives its own size.
std::size_t first_invalid_utf8(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const utf8::DecodedChar decoded = utf8::decode_at(text, pos);
        if (!decoded.valid)
            return pos;
        pos += decoded.length;
    }
    return pos;
}

} // namespace

Result<std::string> read_odt_content_xml(const ZipPackage& package)
{
    if (!package.has_entry(kContentPart))
        return fail("No content.xml found in ODT");
    auto bytes = read_zip_entry_limited(package.open_entry(kContentPart), kMaxXmlPartBytes);
    if (!bytes)
        return fail(kContentPart, " is larger than ", kMaxXmlPartBytes / 1'048'576, " MiB; the file cannot be converted");
    if (!utf8::is_valid(*bytes))
        return fail(kContentPart, " is not valid UTF-8 (byte ", first_invalid_utf8(*bytes), ")");
    return std::move(*bytes);
}

std::string read_odt_title(const ZipPackage& package, const std::string& fallback_title)
{
    const auto meta = read_zip_text(package, kMetaPart);
    if (!meta)
        return fallback_title;
    XmlReader reader(*meta);
    std::string title;
    bool in_title = false;
    for (bool reading = true; reading;) {
        switch (reader.next()) {
        case XmlEvent::StartElement:
            if (local_name(reader.name()) == "title") {
                // A later title replaces an earlier one, while the text events within one title
                // are joined.
                title.clear();
                in_title = true;
            }
            break;
        case XmlEvent::EndElement:
            if (local_name(reader.name()) == "title")
                in_title = false;
            break;
        case XmlEvent::Text:
            if (in_title)
                title += reader.text();
            break;
        case XmlEvent::EmptyElement: // a self-closing title holds nothing
        case XmlEvent::CData:
            break;
        case XmlEvent::EndOfDocument:
        case XmlEvent::Error:
            reading = false;
            break;
        }
    }
    // Trimming comes before the empty test, so a title of white space alone also gives the
    // fallback.
    const std::string_view trimmed = trim_white_space(title);
    return trimmed.empty() ? fallback_title : std::string(trimmed);
}

} // namespace ostrel::convert
