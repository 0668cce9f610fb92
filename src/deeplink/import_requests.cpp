/*
 * Turns deep links into short records for a confirmation and, once the answer comes, runs the
 * approved download. The two halves are joined by the request id and by DeeplinkSecurity, which
 * holds the address until confirm_deeplink_request takes it. The download runs on the blocking
 * pool and hands its result back through a promise, while the confirming thread waits no longer
 * than the time limit.
 */
#include "deeplink/import_requests.hpp"

#include <future>
#include <memory>
#include <stop_token>

#include "deeplink/deep_link.hpp"
#include "deeplink/https_url.hpp"
#include "deeplink/link_url.hpp"
#include "deeplink/security.hpp"
#include "filesystem/write_guard.hpp"
#include "runtime/runtime.hpp"
#include "util/log.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace ostrel::deeplink {

namespace {

constexpr std::size_t kDisplayTailChars = 80;

auto logger() { return log::get(std::string(kCommandsLogTarget)); }

// `text` cut to `limit` characters with "…" after it, when longer.
std::string cut_chars(std::string_view text, std::size_t limit)
{
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos < text.size() && count < limit) {
        // A step is at least one byte, so a reported length of 0 cannot hold the loop in place.
        pos += std::max<std::size_t>(utf8::decode_at(text, pos).length, 1);
        ++count;
    }
    // Text of exactly `limit` characters ends here and gets no "…": 80 come back whole, 81 become
    // 80 and the mark.
    if (pos >= text.size())
        return std::string(text);
    return std::string(text.substr(0, pos)) + "…";
}

} // namespace

std::string display_url(std::string_view import_url)
{
    auto url = parse_https_url(import_url);
    if (!url)
        return std::string(import_url);
    std::string tail = url->path;
    if (url->query)
        tail += "?" + *url->query;
    // Path and query share the 80 characters; host and port are added afterwards and are never
    // cut.
    tail = cut_chars(tail, kDisplayTailChars);
    if (url->port)
        return url->host + ":" + std::to_string(*url->port) + tail;
    return url->host + tail;
}

std::string deep_link_log_form(std::string_view link)
{
    auto url = parse_link_url(link);
    if (!url)
        return "(unparseable deep link)";
    return url->scheme + "://" + url->host.value_or("") + url->path;
}

std::optional<DeeplinkImportRequest> handle_deep_link(DeeplinkSecurity& security, std::string_view link)
{
    auto routed = route_deep_link(security, link);
    if (!routed) {
        logger()->warn("Deep link {} refused: {}", deep_link_log_form(link), routed.error().message());
        return std::nullopt;
    }
    return DeeplinkImportRequest{routed->request_id, display_url(routed->url)};
}

std::vector<DeeplinkImportRequest> drain_deeplink_links(DeeplinkSecurity& security, std::span<const std::string> links)
{
    std::vector<DeeplinkImportRequest> requests;
    for (const auto& link : links)
        if (auto request = handle_deep_link(security, link))
            requests.push_back(std::move(*request));
    return requests;
}

Result<std::optional<std::string>> confirm_deeplink_request(const ConfirmServices& services, std::string_view request_id,
                                                            bool approved)
{
    // The request is gone before the download starts, so a second answer for the same id finds
    // nothing, and a failed download cannot be retried under it.
    auto url = services.security.take_pending_import(request_id, approved);
    if (!url)
        return std::optional<std::string>();

    // The download runs on the blocking pool; when the limit passes first, its transfer is
    // stopped and it removes what it wrote on its own.
    struct Download {
        std::stop_source stop;
        std::promise<FetchResult<std::filesystem::path>> outcome;
    };
    // Shared ownership, because after a timeout this function returns while the task still reads
    // the stop token and sets the promise.
    auto download = std::make_shared<Download>();
    auto outcome = download->outcome.get_future();
    // The address and the policy are captured as copies, since the task may outlive `services`.
    services.runtime.spawn_blocking([download, url = *url, policy = services.policy] {
        download->outcome.set_value(fetch_deeplink_import(url, policy, download->stop.get_token()));
    });
    // The limit runs from the hand-over, so time spent waiting for a pool thread counts as well.
    if (outcome.wait_for(services.time_limit) != std::future_status::ready) {
        download->stop.request_stop();
        return fail("Download timed out");
    }
    auto path = outcome.get();
    if (!path) {
        if (!path.error().cause.empty())
            logger()->warn("Deep-link download failed: {} ({})", path.error().message, path.error().cause);
        return fail(path.error().message);
    }
    // Granted only after success and before the path is returned; a download that finishes after
    // the timeout never gets here.
    services.guard.grant_file(*path);
    return std::optional<std::string>(display_path(*path));
}

} // namespace ostrel::deeplink
