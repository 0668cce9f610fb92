#pragma once

// The grammar of `ostrel:` links. A link reads: the scheme, "://", the action word as the host,
// an optional target word as the first path segment, further segments (ignored), the query with
// the parameters (form-decoded; the last of a repeated name wins) and a fragment (ignored). Only
// the action "import" is carried out: "ostrel://import?url=<https address>[&workflow=<name>]"
// registers a pending import request that the user must approve. Nothing else happens here.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::deeplink {

class DeeplinkSecurity;

enum class DeepLinkAction { Open, Create, Workflow, Import };
enum class DeepLinkTarget { Document, Canvas, Run };

// "Open", "Create", "Workflow", "Import": the names messages use.
std::string_view action_name(DeepLinkAction action);

struct ParsedDeepLink {
    std::string raw;
    DeepLinkAction action = DeepLinkAction::Open;
    std::optional<DeepLinkTarget> target;
    std::map<std::string, std::string> params;
    std::optional<std::string> source; // the first of `source`, `referer`, `from` present
};

struct DeepLinkImport {
    std::string url;        // the `url` parameter as decoded
    std::string request_id; // the pending request registered for it
    std::optional<std::string> workflow;
};

// Refusals, in the order the checks run:
//   "Invalid URL: <parser's sentence>"
//   "Invalid scheme: expected 'ostrel', got '<scheme>'"
//   "Missing action in URL"                      no "//" and host
//   "Unknown action: <host as written>"
Result<ParsedDeepLink> parse_deep_link(std::string_view link);

// "Missing required parameter: <name>" when absent.
Result<std::string> required_param(const ParsedDeepLink& link, std::string_view name);

// Carries out an import link: registers the pending request (with its refusals, see
// DeeplinkSecurity::create_pending_import). Any other action is refused with
// "Unsupported deep link action '<Name>': only ostrel://import is handled".
Result<DeepLinkImport> act_on_deep_link(DeeplinkSecurity& security, const ParsedDeepLink& link);

// parse_deep_link, then act_on_deep_link.
Result<DeepLinkImport> route_deep_link(DeeplinkSecurity& security, std::string_view link);

} // namespace ostrel::deeplink
