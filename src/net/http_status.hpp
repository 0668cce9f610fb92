#pragma once

// HTTP status codes as people read them: "429 Too Many Requests". The phrases are the ones the
// HTTP standards register for each code (RFC 9110 and the RFCs that added codes since); a code
// without a registered phrase reads "<unknown status code>". The table is ours, so that a message
// does not change with the libcurl or server in use.

#include <string>
#include <string_view>

namespace ostrel::net {

inline constexpr std::string_view kUnknownStatusPhrase = "<unknown status code>";

// The registered reason phrase of `status`, or kUnknownStatusPhrase.
std::string_view reason_phrase(int status);

// The code, a space and its phrase: "503 Service Unavailable", "599 <unknown status code>".
std::string status_text(int status);

} // namespace ostrel::net
