#pragma once

// The update feed's answers. The maker's API answers a request for this program's platform and
// version with the one offer itself, {version, notes, pub_date, url, signature}; the static
// feeds ("latest.json") hold {version, notes, pub_date, platforms: {"<target>-<arch>": {url,
// signature}}} for every platform at once. Versions are semantic versions ("1.6.1", "v2.0.0-beta.1").

#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::updater {

struct UpdateOffer {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string url;
    std::string signature; // Base64 of the minisign signature file
};

// The offer in a manifest of either form for `platform` ("linux-x86_64"); an error naming the fault
// when the text is not such a manifest or has no package for the platform.
Result<UpdateOffer> parse_update_manifest(std::string_view text, const std::string& platform);

// -1, 0 or 1 as `a` is older than, the same as or newer than `b`; none when either is not a
// semantic version. Build metadata ("+...") is ignored; a pre-release comes before its release.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

} // namespace ostrel::updater
