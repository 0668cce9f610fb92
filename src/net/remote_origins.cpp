#include "net/remote_origins.hpp"

#include <arpa/inet.h>

#include <memory>
#include <optional>

#include "net/curl_library.hpp"

#include "util/str_cat.hpp"

namespace ostrel::net {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl::url_cleanup(url); }
};

struct PartDeleter {
    void operator()(char* part) const { curl::free(part); }
};

// The part of `url`, or none when it is absent.
std::optional<std::string> url_part(CURLU* url, CURLUPart what)
{
    char* raw = nullptr;
    if (curl::url_get(url, what, &raw, 0) != CURLUE_OK || raw == nullptr)
        return std::nullopt;
    std::unique_ptr<char, PartDeleter> part(raw);
    return std::string(part.get());
}

bool is_loopback_host(const std::string& host)
{
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr v6{};
        return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6) == 1 &&
               IN6_IS_ADDR_LOOPBACK(&v6);
    }
    return false;
}

} // namespace

RemoteOrigins built_in_remote_origins() { return RemoteOrigins{std::string(kCloudProxyOrigin)}; }

Result<std::string> loopback_origin(std::string_view text)
{
    auto refused = [&] {
        return fail("an http or https origin on a loopback address (127.0.0.1 or [::1]) was expected, not \"", text, "\"");
    };
    OSTREL_TRY_VOID(curl::open_curl());
    std::unique_ptr<CURLU, UrlDeleter> url(curl::url());
    const std::string owned(text);
    if (!url || curl::url_set(url.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK)
        return refused();
    const auto scheme = url_part(url.get(), CURLUPART_SCHEME);
    const auto host = url_part(url.get(), CURLUPART_HOST);
    const auto path = url_part(url.get(), CURLUPART_PATH);
    if (!scheme || (*scheme != "http" && *scheme != "https") || !host || !is_loopback_host(*host))
        return refused();
    if (url_part(url.get(), CURLUPART_USER) || url_part(url.get(), CURLUPART_PASSWORD) ||
        url_part(url.get(), CURLUPART_QUERY) || url_part(url.get(), CURLUPART_FRAGMENT) || (path && *path != "/"))
        return refused();
    std::string origin = str_cat(*scheme, "://", *host);
    if (const auto port = url_part(url.get(), CURLUPART_PORT))
        origin += str_cat(":", *port);
    return origin;
}

Result<RemoteOrigins> test_remote_origins(const EnvironmentLookup& lookup)
{
    RemoteOrigins origins = built_in_remote_origins();
    const std::string variable(kTestCloudOriginVariable);
    if (const char* value = lookup(variable.c_str()); value != nullptr && *value != '\0')
        origins.cloud = OSTREL_TRY_CTX(loopback_origin(value), variable);
    const std::string hub_variable(kTestHubOriginVariable);
    if (const char* value = lookup(hub_variable.c_str()); value != nullptr && *value != '\0') {
        origins.hub = OSTREL_TRY_CTX(loopback_origin(value), hub_variable);
        if (!origins.hub.starts_with("https://"))
            return fail(hub_variable, ": the hub is reached over https only, not \"", value, "\"");
    }
    const std::string auth_variable(kTestAuthOriginVariable);
    if (const char* value = lookup(auth_variable.c_str()); value != nullptr && *value != '\0')
        origins.auth = OSTREL_TRY_CTX(loopback_origin(value), auth_variable);
    const std::string update_variable(kTestUpdateOriginsVariable);
    if (const char* value = lookup(update_variable.c_str()); value != nullptr && *value != '\0') {
        std::string_view list(value);
        while (!list.empty()) {
            auto comma = list.find(',');
            auto item = list.substr(0, comma);
            origins.update_feeds.push_back(OSTREL_TRY_CTX(loopback_origin(item), update_variable));
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        }
    }
    const std::string ca_variable(kTestHubCaFileVariable);
    if (const char* value = lookup(ca_variable.c_str()); value != nullptr && *value != '\0')
        origins.hub_ca_file = value;
    return origins;
}

} // namespace ostrel::net
