#include "chat_context/model_routing.hpp"

#include <algorithm>
#include <array>

#include "documents/document_details.hpp"
#include "util/text_case.hpp"

namespace ostrel::chat_context {
namespace {

constexpr std::array<std::string_view, 12> kComplexKeywords = {
    "analyze", "rewrite", "assess", "review", "compare", "create plan",
    "przeanalizuj", "przepisz", "oce\u0144", "sprawd\u017A", "por\u00F3wnaj", "zaplanuj"};

// With their spaces: "brand" or "thence" are no connectors.
constexpr std::array<std::string_view, 5> kMultiStepConnectors = {" and ", " then ", " oraz ", " potem ",
                                                                   " nast\u0119pnie "};

constexpr std::array<std::string_view, 18> kSimpleKeywords = {
    "what is", "how many", "summarize", "translate", "format", "add tag", "find", "explain", "fix typo",
    "co to", "ile", "podsumuj", "przet\u0142umacz", "sformatuj", "dodaj tag", "znajd\u017A", "wyja\u015Bnij",
    "popraw liter\u00F3wk"};

constexpr std::size_t kShortMessageWords = 8;

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& needles)
{
    return std::any_of(needles.begin(), needles.end(),
                       [&](std::string_view needle) { return text.find(needle) != std::string_view::npos; });
}

RoutingDecision decision(std::string_view reason, ModelTier planning, ModelTier execution, bool automatic)
{
    return RoutingDecision{std::string(reason), planning, execution, automatic};
}

} // namespace

std::string_view tier_display_name(ModelTier tier)
{
    constexpr std::array<std::string_view, 4> names = {"Local", "Haiku", "Sonnet", "Opus"};
    return names[static_cast<std::size_t>(tier)];
}

std::string_view tier_name(ModelTier tier)
{
    constexpr std::array<std::string_view, 4> names = {"local", "haiku", "sonnet", "opus"};
    return names[static_cast<std::size_t>(tier)];
}

RoutingDecision route_chat_model(std::string_view message, bool cloud, bool plan_in_progress)
{
    const std::size_t words = documents::count_words(message);
    const std::string lowered = unicode_lowercase(message);
    if (!cloud)
        return decision("local: no routing", ModelTier::Local, ModelTier::Local, false);
    if (lowered.find("[autocomplete]") != std::string::npos)
        return decision("autocomplete signal", ModelTier::Local, ModelTier::Local, false);
    if (contains_any(lowered, kComplexKeywords))
        return decision("complex task detected", ModelTier::Sonnet, ModelTier::Haiku, true);
    if (words > kShortMessageWords && contains_any(lowered, kMultiStepConnectors))
        return decision("multi-step request", ModelTier::Sonnet, ModelTier::Haiku, true);
    if (plan_in_progress)
        return decision("continuing active plan", ModelTier::Sonnet, ModelTier::Haiku, true);
    if (contains_any(lowered, kSimpleKeywords))
        return decision("simple task detected", ModelTier::Haiku, ModelTier::Haiku, true);
    if (words <= kShortMessageWords)
        return decision("short message", ModelTier::Haiku, ModelTier::Haiku, true);
    return decision("default: err cheap", ModelTier::Haiku, ModelTier::Haiku, true);
}

RoutingDecision user_model_override(bool cloud)
{
    const ModelTier tier = cloud ? ModelTier::Sonnet : ModelTier::Local;
    return decision("user model override", tier, tier, false);
}

} // namespace ostrel::chat_context
