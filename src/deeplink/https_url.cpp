/*
 * Parses an address in a libcurl URL handle and copies its parts into an HttpsUrl. Both entry
 * points load the handle through parsed_handle and end in read_parts, which rewrites the host
 * inside the handle before reading the whole address back. Each call owns its handle, so nothing
 * parsed is shared between calls.
 */
#include "deeplink/https_url.hpp"

#include <memory>

#include "net/curl_library.hpp"

namespace ostrel::deeplink {

namespace {

namespace curl = net::curl;

struct UrlDeleter {
    void operator()(CURLU* url) const { curl::library().url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

constexpr unsigned int kParseFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE;

// None covers both a part that is absent and one libcurl could not give. The string is libcurl's
// allocation, so it is copied and then released with libcurl's own free.
std::optional<std::string> part_of(CURLU* url, CURLUPart what, unsigned int flags = 0)
{
    char* raw = nullptr;
    if (curl::library().url_get(url, what, &raw, flags) != CURLUE_OK || raw == nullptr)
        return std::nullopt;
    std::string part(raw);
    curl::library().free(raw);
    return part;
}

// libcurl's sentences for the refusals a pasted address can meet.
std::string url_error_text(CURLUcode code)
{
    switch (code) {
    case CURLUE_BAD_SCHEME: return "Bad scheme";
    case CURLUE_NO_HOST: return "No host part in the URL";
    case CURLUE_BAD_HOSTNAME: return "Bad hostname";
    case CURLUE_BAD_IPV6: return "Bad IPv6 address";
    case CURLUE_BAD_PORT_NUMBER: return "Port number was not a decimal number between 0 and 65535";
    case CURLUE_MALFORMED_INPUT: return "Malformed input to a URL function";
    default: return "Malformed input to a URL function (libcurl URL error " + std::to_string(static_cast<int>(code)) + ")";
    }
}

Result<HttpsUrl> read_parts(CURLU* handle)
{
    const auto& lib = curl::library();
    HttpsUrl url;
    url.scheme = part_of(handle, CURLUPART_SCHEME).value_or("");
    // The plain form is the fallback when the punycode conversion gives nothing.
    auto host = part_of(handle, CURLUPART_HOST, CURLU_PUNYCODE);
    if (!host)
        host = part_of(handle, CURLUPART_HOST);
    if (host) {
        for (char& c : *host)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        // The lowered host goes back into the handle so that the text read below names the same
        // host as url.host. Reading CURLUPART_URL before this step would let the two differ.
        if (lib.url_set(handle, CURLUPART_HOST, host->c_str(), 0) != CURLUE_OK)
            return fail("Bad hostname");
        url.host = std::move(*host);
    }
    // With an https address, ":443" leaves port empty and ":8443" gives 8443. libcurl has already
    // limited the number to 65535, so the cast loses nothing.
    if (auto port = part_of(handle, CURLUPART_PORT, CURLU_NO_DEFAULT_PORT))
        url.port = static_cast<std::uint16_t>(std::stoul(*port));
    url.path = part_of(handle, CURLUPART_PATH).value_or("/");
    url.query = part_of(handle, CURLUPART_QUERY);
    url.has_user_info = part_of(handle, CURLUPART_USER).has_value() || part_of(handle, CURLUPART_PASSWORD).has_value();
    auto text = part_of(handle, CURLUPART_URL);
    if (!text)
        return fail("Malformed input to a URL function");
    url.text = std::move(*text);
    return url;
}

Result<UrlHandle> parsed_handle(std::string_view text)
{
    OSTREL_TRY_VOID(curl::open_curl());
    UrlHandle handle(curl::library().url());
    if (!handle)
        return fail("Out of memory");
    const std::string owned(text);
    if (const CURLUcode code = curl::library().url_set(handle.get(), CURLUPART_URL, owned.c_str(), kParseFlags);
        code != CURLUE_OK)
        return fail(url_error_text(code));
    return handle;
}

} // namespace

Result<HttpsUrl> parse_https_url(std::string_view text)
{
    auto handle = OSTREL_TRY(parsed_handle(text));
    return read_parts(handle.get());
}

Result<HttpsUrl> resolve_url_reference(const HttpsUrl& base, std::string_view reference)
{
    auto handle = OSTREL_TRY(parsed_handle(base.text));
    const std::string owned(reference);
    if (const CURLUcode code = curl::library().url_set(handle.get(), CURLUPART_URL, owned.c_str(), kParseFlags);
        code != CURLUE_OK)
        return fail(url_error_text(code));
    return read_parts(handle.get());
}

} // namespace ostrel::deeplink
