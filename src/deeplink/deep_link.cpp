/*
 * Turns the text of a link into a ParsedDeepLink and, for an import, into a pending request
 * registered with DeeplinkSecurity. Parsing works on its argument alone and stops at the first
 * refusal; acting on the result is the step that reaches the security object. Action and target
 * words are matched in lower case, so "Import" and "import" select the same action.
 */
#include "deeplink/deep_link.hpp"

#include "deeplink/form_decode.hpp"
#include "deeplink/link_url.hpp"
#include "deeplink/security.hpp"
#include "util/text_case.hpp"

namespace ostrel::deeplink {

namespace {

constexpr std::string_view kScheme = "ostrel";

std::optional<DeepLinkAction> action_of(std::string_view word)
{
    if (word == "open")
        return DeepLinkAction::Open;
    if (word == "create" || word == "document")
        return DeepLinkAction::Create;
    if (word == "workflow")
        return DeepLinkAction::Workflow;
    if (word == "import")
        return DeepLinkAction::Import;
    return std::nullopt;
}

std::optional<DeepLinkTarget> target_of(std::string_view word)
{
    if (word == "doc" || word == "document")
        return DeepLinkTarget::Document;
    if (word == "canvas")
        return DeepLinkTarget::Canvas;
    if (word == "run")
        return DeepLinkTarget::Run;
    return std::nullopt;
}

} // namespace

std::string_view action_name(DeepLinkAction action)
{
    switch (action) {
    case DeepLinkAction::Open: return "Open";
    case DeepLinkAction::Create: return "Create";
    case DeepLinkAction::Workflow: return "Workflow";
    case DeepLinkAction::Import: return "Import";
    }
    return "Open";
}

Result<ParsedDeepLink> parse_deep_link(std::string_view link)
{
    auto url = parse_link_url(link);
    if (!url)
        return fail("Invalid URL: ", url.error().message());
    if (url->scheme != kScheme)
        return fail("Invalid scheme: expected '", kScheme, "', got '", url->scheme, "'");
    if (!url->host)
        return fail("Missing action in URL");
    auto action = action_of(unicode_lowercase(*url->host));
    if (!action)
        return fail("Unknown action: ", *url->host);

    ParsedDeepLink parsed;
    parsed.raw = std::string(link);
    parsed.action = *action;
    if (url->path.starts_with('/')) {
        // For "/Doc/42" the word is "Doc", matched as "doc". Without a second slash find gives
        // npos, and substr then takes the whole rest.
        const std::string_view path = std::string_view(url->path).substr(1);
        parsed.target = target_of(unicode_lowercase(path.substr(0, path.find('/'))));
    }
    if (url->query)
        for (auto& [name, value] : decode_form(*url->query))
            parsed.params[std::move(name)] = std::move(value);
    // The order of this list decides, not the order in the link: "?from=a&source=b" gives "b". An
    // empty value counts as present and ends the search.
    for (const char* name : {"source", "referer", "from"}) {
        if (auto found = parsed.params.find(name); found != parsed.params.end()) {
            parsed.source = found->second;
            break;
        }
    }
    return parsed;
}

Result<std::string> required_param(const ParsedDeepLink& link, std::string_view name)
{
    // Only absence is refused: "url=" passes here and gives an empty string.
    auto found = link.params.find(std::string(name));
    if (found == link.params.end())
        return fail("Missing required parameter: ", name);
    return found->second;
}

Result<DeepLinkImport> act_on_deep_link(DeeplinkSecurity& security, const ParsedDeepLink& link)
{
    if (link.action != DeepLinkAction::Import)
        return fail("Unsupported deep link action '", action_name(link.action), "': only ostrel://import is handled");
    DeepLinkImport request;
    request.url = OSTREL_TRY(required_param(link, "url"));
    // Registered only after the url was found, so a link without one leaves no pending request
    // behind.
    request.request_id = OSTREL_TRY(security.create_pending_import(request.url));
    if (auto workflow = link.params.find("workflow"); workflow != link.params.end())
        request.workflow = workflow->second;
    return request;
}

Result<DeepLinkImport> route_deep_link(DeeplinkSecurity& security, std::string_view link)
{
    const ParsedDeepLink parsed = OSTREL_TRY(parse_deep_link(link));
    return act_on_deep_link(security, parsed);
}

} // namespace ostrel::deeplink
