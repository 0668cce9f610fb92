/*
 * Recognises "data:" addresses and turns them into picture bytes for the image collector.
 * stage_inline_picture splits the address at its first comma, picks a decoder by the text before
 * it and passes on the outcome. Refusals and failures take the same path as decoded bytes, so the
 * collector hears of them too.
 */
#include "convert/html/html_inline_pictures.hpp"

#include <string>

#include "util/base64.hpp"
#include "util/percent_decode.hpp"
#include "util/text_case.hpp"

namespace ostrel::convert {

namespace {

bool is_html_blank(char letter)
{
    return letter == ' ' || letter == '\t' || letter == '\n' || letter == '\r' || letter == '\f';
}

std::string_view without_leading_blanks(std::string_view text)
{
    while (!text.empty() && is_html_blank(text.front()))
        text.remove_prefix(1);
    return text;
}

ImageReadResult decode_base64_payload(std::string_view payload)
{
    std::string text;
    text.reserve(payload.size() + 2);
    for (const char letter : payload)
        if (!is_html_blank(letter))
            text += letter;
    // Four characters stand for three bytes, so the size can be judged before any decoding.
    if (text.size() / 4 * 3 > kMaxImageBytes)
        return ImageOverSizeLimit{};
    // Browsers read a payload without its padding too.
    while (text.size() % 4 != 0 && text.size() % 4 != 1)
        text += '=';
    // A remainder of 2 has been given two signs and one of 3 a single sign; a remainder of 1 fits
    // no base64 text and stays as it is.
    auto bytes = decode_base64_strict(text);
    if (!bytes)
        return ImageReadFailed{};
    return std::move(*bytes);
}

ImageReadResult decode_percent_payload(std::string_view payload)
{
    // A byte takes at most three characters ("%41"), so a payload over three times the limit must
    // decode to more than the limit. The exact test follows the decoding.
    if (payload.size() > kMaxImageBytes * 3)
        return ImageOverSizeLimit{};
    std::string bytes = percent_decode(payload);
    if (bytes.size() > kMaxImageBytes)
        return ImageOverSizeLimit{};
    return bytes;
}

} // namespace

bool is_data_address(std::string_view src)
{
    return ascii_lowercase(without_leading_blanks(src).substr(0, 5)) == "data:";
}

ImagePlacement stage_inline_picture(ImageCollector& collector, std::string_view src)
{
    // Drops "data:", which is_data_address must have found before this call; substr throws when
    // fewer than five characters are left.
    const std::string_view address = without_leading_blanks(src).substr(5);
    const std::size_t comma = address.find(',');
    if (comma == std::string_view::npos)
        return detect_image_read_result(collector, ImageReadFailed{}, std::nullopt);
    // Only the part before the comma is lower-cased, since base64 is case-sensitive.
    // "image/PNG;base64" leads to the name "inline.png".
    const std::string meta = ascii_lowercase(address.substr(0, comma));
    const std::string_view payload = address.substr(comma + 1);
    // The media type's subtype names a format the collector does not recognise ("inline.tiff").
    const std::string media_type = meta.substr(0, meta.find(';'));
    const std::size_t slash = media_type.find('/');
    const std::string source_name = "inline." + (slash == std::string::npos ? std::string() : media_type.substr(slash + 1));
    const bool base64 = meta.ends_with(";base64");
    return detect_image_read_result(collector, base64 ? decode_base64_payload(payload) : decode_percent_payload(payload),
                                    source_name);
}

} // namespace ostrel::convert
