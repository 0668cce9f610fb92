#include "hub/hf_get.hpp"

#include "hub/hf_token.hpp"
#include "hub/hub_refusal.hpp"
#include "util/log.hpp"

namespace ostrel::hub {

Result<void> check_hub_url(const HubSite& site, const std::string& url)
{
    const auto scheme = net::url_scheme(url);
    const auto host = net::url_host(url);
    if (!scheme || !host)
        return fail("invalid HF URL: ", url);
    if (*scheme != "https" || *host != site.host)
        return fail("refusing to fetch a non-https-", site.host, " URL: ", url);
    return ok();
}

Result<net::HttpStream> hf_get(const net::HttpClient& client, const HubSite& site, const std::string& url,
                               std::string_view asked, const std::optional<std::string>& token, std::stop_token stop)
{
    OSTREL_TRY_VOID(check_hub_url(site, url));
    net::HttpRequest request{"GET", url, {}, {}};
    if (auto header = OSTREL_TRY(bearer_header(token)))
        request.headers.push_back(std::move(*header));
    auto reply = client.open(request, std::move(stop));
    if (!reply) {
        log::get("ostrel_lib::hub")->warn("[hub] requesting {}: {}", url, reply.error().message);
        return fail("requesting ", url);
    }
    if (reply->status() >= 200 && reply->status() <= 299)
        return std::move(*reply);
    return fail(hub_refusal_text(site.host, asked, read_hub_answer(*reply)));
}

} // namespace ostrel::hub
