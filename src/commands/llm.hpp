#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/dispatcher.hpp"
#include "ostrels/output_config.hpp"

namespace ostrel {

class OstrelRegistry;

// The page's direct model calls, without a chat turn: chat (one completion, optionally held to a
// recipe output's structured format on the local engine) and embed (refused by both providers).
void bind_llm_commands(CommandHandlers& handlers);

// The structured-output format chat holds the local engine to for a recipe output type: the
// recipe's own (the traffic light with missing clauses) when `recipe_id` names a recipe of that
// type, else the type's plain format; none for "text". A recipe that is not found, or whose type
// differs, is no error.
std::optional<nlohmann::ordered_json> local_response_format(OutputType type, const std::optional<std::string>& recipe_id,
                                                            const OstrelRegistry& registry);

} // namespace ostrel
