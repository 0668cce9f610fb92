#include "net/request_checks.hpp"

#include <algorithm>
#include <cctype>

#include "net/http_exchange.hpp"
#include "net/pinned_host.hpp"
#include "util/str_cat.hpp"

namespace ostrel::net {

namespace {

bool is_token_char(unsigned char c)
{
    if (std::isalnum(c))
        return true;
    constexpr std::string_view kPunctuation = "!#$%&'*+-.^_`|~";
    return kPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

bool same_header_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool is_valid_header_name(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

bool is_valid_header_value(std::string_view value)
{
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

std::optional<HttpFailure> request_refusal(const HttpRequest& request, const HttpClientOptions& options)
{
    auto invalid = [](auto&&... parts) { return http_failure(HttpFailureKind::InvalidRequest, str_cat(parts...)); };
    const auto scheme = url_scheme(request.url);
    if (options.https_only && scheme != "https")
        return invalid("The address ", request.url, " is not an https address.");
    if (scheme != "http" && scheme != "https")
        return invalid("The address ", request.url, " is not an http or https address.");
    if (!is_valid_header_name(request.method))
        return invalid("The request method `", request.method, "` is not valid.");
    for (const auto& header : request.headers) {
        if (!is_valid_header_name(header.name))
            return invalid("The header name `", header.name, "` is not valid; nothing was sent to ", request.url, ".");
        // The value itself stays out of the message: it may be a secret.
        if (!is_valid_header_value(header.value))
            return invalid("The header `", header.name, "` holds a control character; nothing was sent to ", request.url, ".");
    }
    if (options.pinned && !is_on_pinned_host(request.url, *options.pinned))
        return invalid("The address ", request.url, " is not on the host this client is pinned to.");
    return std::nullopt;
}

} // namespace ostrel::net
