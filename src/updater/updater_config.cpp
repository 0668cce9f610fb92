/*
 * Answers whether the updater has what it needs, turns an endpoint template into an address, and
 * tests an address by its scheme and host.
 */
#include "updater/updater_config.hpp"

#include <sys/utsname.h>

#include "net/http_client.hpp"

namespace ostrel::updater {

namespace {

void replace_all(std::string& text, std::string_view placeholder, const std::string& value)
{
    // The search resumes behind the inserted value, so a value that itself contains the
    // placeholder is not expanded again and the loop ends.
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

} // namespace

bool can_update(const UpdaterConfig& config) { return !config.endpoints.empty() && !config.public_key.empty(); }

std::string machine_arch()
{
    utsname names{};
    if (::uname(&names) != 0)
        return "unknown";
    return names.machine;
}

std::string expand_endpoint(const std::string& endpoint, const UpdaterConfig& config)
{
    std::string url = endpoint;
    replace_all(url, "{{target}}", config.target);
    replace_all(url, "{{arch}}", config.arch);
    replace_all(url, "{{current_version}}", config.current_version);
    return url;
}

bool update_url_allowed(const std::string& url, const UpdaterConfig& config)
{
    auto scheme = net::url_scheme(url);
    // Both parts must be present before either is dereferenced below.
    if (!scheme || !net::url_host(url))
        return false;
    if (*scheme == "https")
        return true;
    // Plain http gets past here only with allow_loopback_http set; any other scheme is refused
    // whatever the setting.
    if (*scheme != "http" || !config.allow_loopback_http)
        return false;
    auto host = *net::url_host(url);
    return host.starts_with("127.") || host == "[::1]" || host == "::1" || host == "localhost";
}

} // namespace ostrel::updater
