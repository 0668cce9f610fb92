#pragma once

// What a deep-link download may be and what its file is called: the checks of one address before
// any network activity, the document types the import road knows (from the address's file name,
// else from the Content-Type), and the downloaded file's name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "deeplink/https_url.hpp"
#include "util/result.hpp"

namespace ostrel::deeplink {

struct ImportHost {
    std::string host; // a name as the URL parser gives it, or an address's standard text (no brackets)
    std::uint16_t port = 443;
};

// The checks of one hop: https only ("Import URLs must use https (a redirect left https)"), a host
// ("Import URL has no host"), and no blocked address written as the host ("Import blocked: the URL
// points to a private or local address").
Result<ImportHost> check_import_url(const HttpsUrl& url);

// The last non-empty path segment, percent-decoded (kept encoded when the bytes are not UTF-8);
// none when every segment is empty.
std::optional<std::string> url_file_name(const HttpsUrl& url);

// The extension of a document format or an import format (convert/dispatch/import_formats.hpp),
// in any ASCII case.
bool is_importable_extension(std::string_view extension);

// The extension of a Content-Type's media type (parameters ignored), or none.
std::optional<std::string> extension_for_content_type(std::string_view value);

// The address's own importable extension (lower-cased), else the Content-Type's, else none.
std::optional<std::string> detect_import_extension(const HttpsUrl& url, const std::optional<std::string>& content_type);

// The address's file stem reduced to ASCII letters, digits, " ", "-", "." and "_" (at most 64 of
// them, outer dots and blanks removed), or "import-" and 8 random hexadecimal digits when nothing
// is left; then "." and `extension`.
std::string import_temp_file_name(const HttpsUrl& url, std::string_view extension);

} // namespace ostrel::deeplink
