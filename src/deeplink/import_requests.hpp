#pragma once

// The page's side of deep-link imports. The drain turns the links queued at launch (or handed
// over by a second launch) into pending requests, one short record per acceptable import link
// for the confirmation dialog; refused links are only logged, in their log form, which never
// shows a query (the import address is a parameter). The confirmation carries the user's answer:
// the request is removed in every case; an approved one is downloaded within kConfirmTimeLimit,
// whose passing stops the transfer, and its file granted to the user for the rest of the run.

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "deeplink/import_fetch.hpp"
#include "util/result.hpp"

namespace ostrel {
class Runtime;
class WriteGuard;
} // namespace ostrel

namespace ostrel::deeplink {

class DeeplinkSecurity;

inline constexpr std::chrono::milliseconds kConfirmTimeLimit{60'000};
inline constexpr std::string_view kCommandsLogTarget = "ostrel_lib::commands::deeplink";

struct DeeplinkImportRequest {
    std::string request_id;
    std::string display_url;
};

// The host, ":" and the port only when one other than 443 is written, then the path and the
// query, cut to 80 characters and "…"; the scheme and the fragment are left out.
std::string display_url(std::string_view import_url);

// scheme "://" host path, without query or fragment; "(unparseable deep link)".
std::string deep_link_log_form(std::string_view link);

// The record of one link, or none (the refusal logged as a warning).
std::optional<DeeplinkImportRequest> handle_deep_link(DeeplinkSecurity& security, std::string_view link);

// handle_deep_link for each link, in order.
std::vector<DeeplinkImportRequest> drain_deeplink_links(DeeplinkSecurity& security, std::span<const std::string> links);

struct ConfirmServices {
    Runtime& runtime;
    DeeplinkSecurity& security;
    WriteGuard& guard;
    FetchPolicy policy;
    std::chrono::milliseconds time_limit = kConfirmTimeLimit;
};

// The path of the downloaded file (display form), none when declined or not pending, or the
// download's message ("Download timed out" when the limit passed first).
Result<std::optional<std::string>> confirm_deeplink_request(const ConfirmServices& services, std::string_view request_id,
                                                            bool approved);

} // namespace ostrel::deeplink
