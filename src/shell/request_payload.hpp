#pragma once

// A call's body as the window and the bridge both read it: a JSON object of arguments
// ("application/json", or no body at all), raw bytes ("application/octet-stream"), or arguments
// with bytes beside them (raw bytes whose header kArgumentsLengthHeader gives the length of the
// JSON text they open with). Bytes are taken over as they were read, never copied or written as
// numbers.
//
// Defined here, inline: only the window's and the bridge's modules read bodies, and the program,
// which never calls these itself, would not carry them for the modules to bind to.

#include <charconv>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "shell/invocation.hpp"
#include "util/json/json_parse.hpp"
#include "util/result.hpp"

namespace ostrel {

namespace body_detail {

inline std::string_view as_text(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Strict reading: a key given twice is refused rather than silently keeping one value. The text
// is not read again once it is parsed.
inline Result<nlohmann::ordered_json> parse_arguments(std::string_view text, json::ByteArrays byte_arrays)
{
    auto parsed = json::parse_strict_ordered(text, json::DuplicateKeys::Refuse, byte_arrays, json::TextAfterwards::Released);
    if (!parsed)
        return fail("The request body is not valid JSON: ", parsed.error().message());
    return std::move(*parsed);
}

} // namespace body_detail

// Whether a body of `content_type` is bytes rather than JSON text.
inline bool is_bytes_body(std::string_view content_type) { return content_type.starts_with("application/octet-stream"); }

// The payload of `body`, sent with `content_type` and `headers` (names in lower case). Fails with
// the sentence the caller answers with status 400: "The request body is not valid JSON: ...",
// "The request's arguments do not fit in its body." or "The request's arguments are not a JSON
// object."
inline Result<InvocationPayload> payload_of_body(RawBytes body, std::string_view content_type,
                                                 const std::map<std::string, std::string>& headers,
                                                 json::ByteArrays byte_arrays = json::ByteArrays::AsNumbers)
{
    if (!is_bytes_body(content_type)) {
        if (body.empty())
            return InvocationPayload(nlohmann::ordered_json::object());
        return InvocationPayload(OSTREL_TRY(body_detail::parse_arguments(body_detail::as_text(body), byte_arrays)));
    }
    auto length_header = headers.find(std::string(kArgumentsLengthHeader));
    if (length_header == headers.end())
        return InvocationPayload(std::move(body));
    const std::string& length_text = length_header->second;
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(length_text.data(), length_text.data() + length_text.size(), length);
    if (error != std::errc() || end != length_text.data() + length_text.size() || length > body.size())
        return fail("The request's arguments do not fit in its body.");
    ArgumentsWithBytes framed;
    const auto arguments_text = std::span<const std::uint8_t>(body).first(length);
    framed.arguments = OSTREL_TRY(body_detail::parse_arguments(body_detail::as_text(arguments_text), byte_arrays));
    if (!framed.arguments.is_object())
        return fail("The request's arguments are not a JSON object.");
    framed.body = std::move(body);
    framed.bytes_at = length;
    return InvocationPayload(std::move(framed));
}

} // namespace ostrel
