#include "hub/hf_get.hpp"

#include "hub/hf_token.hpp"
#include "util/log.hpp"

namespace ostrel::hub {

std::string gated_text(const HubSite& site)
{
    return str_cat("this model is gated \u2014 accept its terms on ", site.host, " and add an access token in Settings to download it");
}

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
                               const std::optional<std::string>& token, std::stop_token stop)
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
    const int status = reply->status();
    if (status >= 200 && status <= 299)
        return std::move(*reply);
    reply->stop(); // a failing status: the body is dropped unread
    if (status == 401 || status == 403)
        return fail(gated_text(site));
    if (status == 404)
        return fail("not found on Hugging Face: ", url);
    if (status == 429)
        return fail(kRateLimitText);
    return fail("Hugging Face request failed: HTTP ", status);
}

} // namespace ostrel::hub
