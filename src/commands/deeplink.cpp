/*
 * Hands waiting deep links to the page as import requests and carries out the page's decision on
 * each. A drain takes the queued links and answers them with request ids; a later confirm names
 * one of those ids and says whether it was approved. Both commands work through the
 * DeeplinkSecurity service.
 */
#include "commands/deeplink.hpp"

#include "app/pending_opens.hpp"
#include "deeplink/import_requests.hpp"
#include "deeplink/security.hpp"
#include "deeplink/test_origin.hpp"
#include "filesystem/write_guard.hpp"
#include "shell/test_hooks.hpp"

namespace ostrel {

namespace {

// The id is what confirm_deeplink_import takes back as requestId. Without requests the answer is
// [], not null.
nlohmann::ordered_json to_json(const std::vector<deeplink::DeeplinkImportRequest>& requests)
{
    auto answer = nlohmann::ordered_json::array();
    for (const auto& request : requests)
        answer.push_back({{"request_id", request.request_id}, {"display_url", request.display_url}});
    return answer;
}

// The network rule of downloads: the system's, with the test flavour's loopback host when set.
deeplink::FetchPolicy fetch_policy(const CommandCall& call)
{
    // The hooks are read anew for each policy. One that is not set is passed on as an empty
    // string.
    const TestHooks hooks = registered_test_hooks(call.app());
    return deeplink::with_test_origin(deeplink::system_fetch_policy(), hooks.deeplink_host.value_or(""),
                                      hooks.deeplink_ca_file.value_or(""));
}

} // namespace

void bind_deeplink_commands(CommandHandlers& handlers)
{
    // The page drains at its start and at every "deeplink-requested": what it must be told besides
    // the requests goes out as events then, once each.
    handlers.bind("drain_pending_deeplink_imports", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        // Fetched before the queue is emptied, so if the service is absent the command fails with
        // the links still waiting.
        auto security = OSTREL_TRY(call.require<deeplink::DeeplinkSecurity>("security"));
        if (auto set_aside = security->take_set_aside())
            call.app().emit(std::string(kTrustFileSetAsideEvent),
                            {{"backup_path", set_aside->backup_path}, {"error", set_aside->error}});
        // The links and the number left out are taken in one call, so the count in the event
        // belongs to this drain.
        const auto pending = take_pending_deeplinks_counted();
        if (pending.left_out > 0)
            call.app().emit(std::string(kLinksLeftOutEvent), {{"count", pending.left_out}, {"limit", MAX_PENDING_DEEPLINKS}});
        return to_json(deeplink::drain_deeplink_links(*security, pending.links));
    });
    handlers.bind("confirm_deeplink_import", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto security = OSTREL_TRY(call.require<deeplink::DeeplinkSecurity>("security"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto request_id = OSTREL_TRY(call.arg<std::string>("requestId"));
        auto approved = OSTREL_TRY(call.arg<bool>("approved"));
        const deeplink::ConfirmServices services{call.app().runtime(), *security, *guard, fetch_policy(call)};
        auto path = OSTREL_TRY(deeplink::confirm_deeplink_request(services, request_id, approved));
        // A confirm that succeeds without a path answers null, which the page must tell apart from
        // an error.
        return path ? nlohmann::ordered_json(*path) : nlohmann::ordered_json();
    });
}

} // namespace ostrel
