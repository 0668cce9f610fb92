/*
 * Walks the configured endpoints in order under one shared deadline and stops at the first that
 * gives a verdict: an offer, or an empty optional when nothing newer exists. An endpoint that
 * gives none leaves a line in a list of reasons, which becomes the error text if the walk runs out
 * of endpoints or time.
 */
#include "updater/update_check.hpp"

#include <vector>

#include "net/http_client.hpp"
#include "net/product_user_agent.hpp"
#include "util/log.hpp"

namespace ostrel::updater {

namespace {

// 1 << 20 is 1,048,576 bytes (1 MiB), set as the client's limit on a response body.
constexpr std::size_t kMaxManifestBytes = 1 << 20;

auto check_logger() { return log::get("ostrel_lib::updater"); }

std::string joined(const std::vector<std::string>& reasons)
{
    std::string text;
    for (const auto& reason : reasons)
        text += text.empty() ? reason : "; " + reason;
    return text;
}

} // namespace

Result<std::optional<UpdateOffer>> check_for_update(const UpdaterConfig& config, std::chrono::milliseconds timeout,
                                                    std::stop_token stop)
{
    if (config.endpoints.empty())
        return fail("The update check failed: this build has no update endpoints.");
    net::HttpClientOptions options;
    options.total_timeout = timeout;
    options.max_response_bytes = kMaxManifestBytes;
    options.redirects.max_follows = 5;
    auto client = OSTREL_TRY(net::HttpClient::create(options));
    // Taken once on the steady clock, so the endpoints share one budget and a change of the wall
    // clock cannot stretch it. With a timeout of 10 s, an endpoint that fails after 7 s leaves the
    // next one 3 s.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string platform = str_cat(config.target, "-", config.arch);

    std::vector<std::string> reasons;
    for (const auto& endpoint : config.endpoints) {
        const std::string url = expand_endpoint(endpoint, config);
        if (!update_url_allowed(url, config)) {
            reasons.push_back(str_cat(url, ": not an https address"));
            continue;
        }
        // The cast drops fractions, so less than one whole millisecond counts as no time left.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0)) {
            reasons.push_back(str_cat(url, ": the check's timeout passed before it was asked"));
            break;
        }
        net::HttpRequest request;
        request.url = url;
        request.headers = {{"Accept", "application/json"}, {"User-Agent", std::string(net::kProductUserAgent)}};
        request.total_timeout = left;
        auto response = client.send(request, stop);
        if (!response) {
            reasons.push_back(response.error().message);
            continue;
        }
        // Tested before the check for 200, which would otherwise record this answer as a failure.
        if (response->status == 204) {
            check_logger()->info("[updater] {} has no update for {} {}", url, platform, config.current_version);
            return std::optional<UpdateOffer>();
        }
        if (response->status != 200) {
            reasons.push_back(str_cat(url, ": ", response->status_text()));
            continue;
        }
        auto offer = parse_update_manifest(response->body, platform);
        if (!offer) {
            reasons.push_back(str_cat(url, ": ", offer.error().message()));
            continue;
        }
        // The parser has already accepted the offer's version, so an empty result here can only
        // come from the running version, which is why the reason names that one.
        auto order = compare_versions(offer->version, config.current_version);
        if (!order) {
            reasons.push_back(str_cat(url, ": the running version \"", config.current_version, "\" cannot be compared"));
            continue;
        }
        // An equal or older version is a verdict too: it ends the walk, and later endpoints are
        // not asked.
        if (*order <= 0)
            return std::optional<UpdateOffer>();
        check_logger()->info("[updater] {} offers version {}", url, offer->version);
        return std::optional<UpdateOffer>(std::move(*offer));
    }
    return fail("The update check failed: ", joined(reasons));
}

} // namespace ostrel::updater
