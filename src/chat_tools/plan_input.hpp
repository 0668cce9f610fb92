#pragma once

// The inputs of the plan tools (create_plan, update_plan), read with record_reader.hpp's rules.
// The records of an update are the ones its result echoes (result_payloads.hpp): update_plan
// gives back exactly what was read. Texts are taken as given; which statuses mean something and
// which steps exist is not the reader's business.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chat_tools/result_payloads.hpp"
#include "util/result.hpp"

namespace ostrel::chat_tools {

struct CreatePlanInput {
    std::optional<std::string> title;
    std::vector<std::string> steps; // may be empty here; the tool refuses an empty plan
    bool operator==(const CreatePlanInput&) const = default;
};

// The tools' inputs as the model sent them.
Result<CreatePlanInput> deserialize_create_plan_input(const nlohmann::ordered_json& value);
Result<UpdatePlanInput> deserialize_update_plan_input(const nlohmann::ordered_json& value);

// One update, tagged by "action" ("update_step", "add_step", "remove_step", compared exactly)
// wherever it stands; the tag is no field of any kind, and keys a kind does not name are
// skipped. The value's keys are already in byte order.
Result<PlanUpdate> deserialize_plan_update(const nlohmann::json& value);

// The list under "updates": the first bad element ends the read with its own message.
Result<std::vector<PlanUpdate>> read_plan_updates(const nlohmann::json& value);

} // namespace ostrel::chat_tools
