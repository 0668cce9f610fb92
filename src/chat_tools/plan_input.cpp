#include "chat_tools/plan_input.hpp"

#include "chat_tools/record_reader.hpp"

namespace ostrel::chat_tools {

namespace {

using records::Json;
using records::open_object;
using records::read_optional_string;

// Fields in declaration order: the order in which missing ones are named.
constexpr std::string_view kCreateFields[] = {"title", "steps"};
constexpr std::string_view kUpdateFields[] = {"plan_message_id", "updates"};
constexpr std::string_view kActions[] = {"update_step", "add_step", "remove_step"};
constexpr std::string_view kUpdateStepFields[] = {"step_id", "status", "result"};
constexpr std::string_view kAddStepFields[] = {"after_step_id", "description"};
constexpr std::string_view kRemoveStepFields[] = {"step_id"};

Result<std::string> read_step_text(const Json& value) { return json::read_string(value); }

Result<UpdateStep> read_update_step(const Json& value)
{
    auto object = OSTREL_TRY(open_object(value, "struct variant PlanUpdate::UpdateStep", kUpdateStepFields));
    UpdateStep update;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: update.step_id = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: update.status = OSTREL_TRY(read_optional_string(member->value)); break;
        case 2: update.result = OSTREL_TRY(read_optional_string(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    return update;
}

Result<AddStep> read_add_step(const Json& value)
{
    auto object = OSTREL_TRY(open_object(value, "struct variant PlanUpdate::AddStep", kAddStepFields));
    AddStep update;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: update.after_step_id = OSTREL_TRY(read_optional_string(member->value)); break;
        case 1: update.description = OSTREL_TRY(json::read_string(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(1));
    return update;
}

Result<RemoveStep> read_remove_step(const Json& value)
{
    auto object = OSTREL_TRY(open_object(value, "struct variant PlanUpdate::RemoveStep", kRemoveStepFields));
    RemoveStep update;
    while (auto member = OSTREL_TRY(object.next())) {
        if (member->index == 0)
            update.step_id = OSTREL_TRY(json::read_string(member->value));
    }
    OSTREL_TRY_VOID(object.require(0));
    return update;
}

} // namespace

Result<PlanUpdate> deserialize_plan_update(const Json& value)
{
    // The schema lets only objects through; anything else is refused as the tagged record.
    if (!value.is_object())
        return fail(json::mismatch(value, "internally tagged enum PlanUpdate"));
    const auto tag = value.find("action");
    if (tag == value.end())
        return fail(decode::missing_field("action"));
    if (!tag->is_string())
        return fail(json::mismatch(*tag, "variant identifier"));
    switch (OSTREL_TRY(json::read_variant(*tag, kActions))) {
    case 0: return PlanUpdate(OSTREL_TRY(read_update_step(value)));
    case 1: return PlanUpdate(OSTREL_TRY(read_add_step(value)));
    default: return PlanUpdate(OSTREL_TRY(read_remove_step(value)));
    }
}

Result<std::vector<PlanUpdate>> read_plan_updates(const Json& value)
{
    return records::read_list(value, deserialize_plan_update);
}

Result<CreatePlanInput> deserialize_create_plan_input(const nlohmann::ordered_json& input)
{
    const Json value = records::sorted(input);
    auto object = OSTREL_TRY(open_object(value, "struct CreatePlanInput", kCreateFields));
    CreatePlanInput record;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: record.title = OSTREL_TRY(read_optional_string(member->value)); break;
        case 1: record.steps = OSTREL_TRY(records::read_list(member->value, read_step_text)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(1));
    return record;
}

Result<UpdatePlanInput> deserialize_update_plan_input(const nlohmann::ordered_json& input)
{
    const Json value = records::sorted(input);
    auto object = OSTREL_TRY(open_object(value, "struct UpdatePlanInput", kUpdateFields));
    UpdatePlanInput record;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: record.plan_message_id = OSTREL_TRY(read_optional_string(member->value)); break;
        case 1: record.updates = OSTREL_TRY(read_plan_updates(member->value)); break;
        }
    }
    OSTREL_TRY_VOID(object.require(1));
    return record;
}

} // namespace ostrel::chat_tools
