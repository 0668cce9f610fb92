#pragma once

// Which tier of model serves a chat turn. The router reads only the user's message, whether the
// provider is the cloud one and whether a plan is in progress; it never calls a model.

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::chat_context {

// Ordered by capability. The router itself never picks Opus.
enum class ModelTier : std::uint8_t { Local = 0, Haiku = 1, Sonnet = 2, Opus = 3 };

// "Local", "Haiku", "Sonnet", "Opus".
std::string_view tier_display_name(ModelTier tier);
// "local", "haiku", "sonnet", "opus": the cost log's and the turn log's form.
std::string_view tier_name(ModelTier tier);

struct RoutingDecision {
    std::string reason;
    ModelTier planning = ModelTier::Local;
    ModelTier execution = ModelTier::Local;
    // The tiers were chosen here, so the turn may move to the execution tier and escalate.
    bool automatic = false;

    bool operator==(const RoutingDecision&) const = default;
};

// The first rule that applies: not cloud ("local: no routing", Local/Local); "[autocomplete]"
// ("autocomplete signal", Local/Local); a complex keyword ("complex task detected",
// Sonnet/Haiku); more than 8 words and a multi-step connector ("multi-step request",
// Sonnet/Haiku); a plan in progress ("continuing active plan", Sonnet/Haiku); a simple keyword
// ("simple task detected", Haiku/Haiku); at most 8 words ("short message", Haiku/Haiku); else
// "default: err cheap", Haiku/Haiku. Only the first two are not automatic. Keywords are plain
// substrings of the fully lower-cased message; words are the pieces between runs of Unicode
// white space.
RoutingDecision route_chat_model(std::string_view message, bool cloud, bool plan_in_progress);

// The decision when the user named the model: "user model override", Sonnet on the cloud provider
// and Local on the local engine for both phases, not automatic.
RoutingDecision user_model_override(bool cloud);

} // namespace ostrel::chat_context
