#pragma once

// The main window's webview may load only the application's own page (and about: pages); every other
// navigation, and every attempt to open a new window, is refused and logged with the target's scheme
// and host only (never its path or query, which can carry private text).

#include <string>
#include <string_view>

namespace ostrel {

// The custom scheme under which the window serves the embedded page. Not "ostrel", which is the
// deep-link scheme.
inline constexpr std::string_view kAssetScheme = "ostrel-app";
// The host of the page's own origin when it is reached over http(s) inside the window.
inline constexpr std::string_view kLocalPageHost = "ostrel.localhost";

struct UrlParts {
    std::string scheme; // lower case, without ":"
    std::string host;   // lower case, empty when the URL has none
};

// The scheme and host of `url`, as a URL parser reports them.
UrlParts url_scheme_and_host(std::string_view url);

// True when the main window may load `url`; logs "navigation refused: <scheme>://<host>" otherwise.
bool navigation_allowed(std::string_view url);

// Always refuses; logs "new window refused: <scheme>://<host>".
void refuse_new_window(std::string_view url);

} // namespace ostrel
