/*
 * Judges one parsed address at a time and derives from it the host to contact, the import
 * extension and the name of the temporary file. url_file_name feeds both the extension choice and
 * the file name, so the two always look at the same path segment. The address's own extension is
 * tried first, and the Content-Type counts only when that gives nothing. No function here keeps
 * state, so check_import_url has to be called again for each redirect hop.
 */
#include "deeplink/import_names.hpp"

#include "convert/dispatch/import_formats.hpp"
#include "deeplink/blocked_address.hpp"
#include "util/percent_decode.hpp"
#include "util/text_case.hpp"
#include "util/utf8.hpp"
#include "util/uuid.hpp"

namespace ostrel::deeplink {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

} // namespace

Result<ImportHost> check_import_url(const HttpsUrl& url)
{
    if (url.scheme != "https")
        return fail("Import URLs must use https (a redirect left https)");
    if (url.host.empty())
        return fail("Import URL has no host");
    ImportHost target;
    // Only a host that parses as an IP address is tested against the blocked addresses; a name is
    // copied as it stands and is not resolved in this function.
    if (auto literal = IpAddress::parse(url.host)) {
        if (is_blocked_import_address(*literal))
            return fail("Import blocked: the URL points to a private or local address");
        target.host = literal->text();
    } else {
        target.host = url.host;
    }
    target.port = url.port.value_or(443);
    return target;
}

std::optional<std::string> url_file_name(const HttpsUrl& url)
{
    std::string_view path = url.path;
    std::optional<std::string_view> last;
    // Remembers the latest non-empty segment, so trailing or doubled slashes do not lose the name:
    // "/a/b.json//" gives "b.json".
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        if (!segment.empty())
            last = segment;
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    if (!last)
        return std::nullopt;
    // Percent escapes decoded; a "+" stays, for it is no space in a path.
    std::string decoded = percent_decode(*last);
    if (!utf8::is_valid(decoded))
        return std::string(*last);
    // A "%2F" in the segment has become "/" by now, so the result is not fit as a file name until
    // import_temp_file_name has filtered it.
    return decoded;
}

bool is_importable_extension(std::string_view extension)
{
    const std::string lower = ascii_lowercase(extension);
    if (convert::find_import_format(lower))
        return true;
    for (const auto& format : convert::document_formats())
        if (lower == format.extension)
            return true;
    return false;
}

std::optional<std::string> extension_for_content_type(std::string_view value)
{
    std::string_view media = value.substr(0, value.find(';'));
    while (!media.empty() && is_blank(media.front()))
        media.remove_prefix(1);
    while (!media.empty() && is_blank(media.back()))
        media.remove_suffix(1);
    const std::string lower = ascii_lowercase(media);
    // Import formats come first, so a media type listed in both tables gives the import format's
    // extension.
    for (const auto& format : convert::import_formats())
        for (const auto type : format.media_types)
            if (lower == type)
                return std::string(format.extension);
    for (const auto& format : convert::document_formats())
        for (const auto type : format.media_types)
            if (lower == type)
                return std::string(format.extension);
    return std::nullopt;
}

std::optional<std::string> detect_import_extension(const HttpsUrl& url, const std::optional<std::string>& content_type)
{
    if (auto name = url_file_name(url)) {
        if (auto dot = name->rfind('.'); dot != std::string::npos) {
            const std::string_view extension = std::string_view(*name).substr(dot + 1);
            if (!extension.empty() && is_importable_extension(extension))
                return ascii_lowercase(extension);
        }
    }
    // Also reached when the address has an extension that is not importable, or a name that ends
    // in a dot.
    if (content_type)
        return extension_for_content_type(*content_type);
    return std::nullopt;
}

std::string import_temp_file_name(const HttpsUrl& url, std::string_view extension)
{
    const std::string name = url_file_name(url).value_or("");
    const auto dot = name.rfind('.');
    const std::string_view stem = dot == std::string::npos ? std::string_view(name) : std::string_view(name).substr(0, dot);

    std::string kept;
    for (char c : stem) {
        // The limit counts kept characters, not those read, so dropped ones do not use it up.
        if (kept.size() == 64)
            break;
        // Slashes and the bytes of non-ASCII characters fail this test, which keeps the result a
        // single path component.
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                             c == '-' || c == '.' || c == '_';
        if (allowed)
            kept += c;
    }
    std::string_view trimmed = kept;
    while (!trimmed.empty() && (trimmed.front() == '.' || trimmed.front() == ' '))
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ' '))
        trimmed.remove_suffix(1);

    std::string result(trimmed);
    // A name such as ".json" has an empty stem and ends up here too.
    if (result.empty()) {
        std::string digits;
        for (char c : new_uuid_v4())
            if (c != '-' && digits.size() < 8)
                digits += c;
        result = "import-" + digits;
    }
    return result + "." + std::string(extension);
}

} // namespace ostrel::deeplink
