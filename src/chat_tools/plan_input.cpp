/*
 * Turns the JSON sent to the plan tools into typed records by running tables of fields through the
 * record reader. The two entry points convert the input to sorted keys and read the outer record.
 * For an update the path goes deeper: read_plan_updates hands each list element to
 * deserialize_plan_update, which reads the tag and picks the table of that kind. A failure at any
 * depth is returned in place of the record.
 */
#include "chat_tools/plan_input.hpp"

#include "chat_tools/record_reader.hpp"

namespace ostrel::chat_tools {

namespace {

using records::Json;
using records::read_optional_string;

// The position here is the case number in deserialize_plan_update, so reordering or inserting
// names means changing that switch as well.
constexpr std::string_view kActions[] = {"update_step", "add_step", "remove_step"};

Result<std::string> read_step_text(const Json& value) { return json::read_string(value); }

// Fields in declaration order: the order in which missing ones are named.
constexpr Field<UpdateStep, Json> kUpdateStepFields[] = {
    read_only_member<Json, &UpdateStep::step_id>("step_id", Presence::Required),
    read_by<Json, &UpdateStep::status, read_optional_string>("status"),
    read_by<Json, &UpdateStep::result, read_optional_string>("result"),
};

constexpr Field<AddStep, Json> kAddStepFields[] = {
    read_by<Json, &AddStep::after_step_id, read_optional_string>("after_step_id"),
    read_only_member<Json, &AddStep::description>("description", Presence::Required),
};

constexpr Field<RemoveStep, Json> kRemoveStepFields[] = {
    read_only_member<Json, &RemoveStep::step_id>("step_id", Presence::Required),
};

Result<UpdateStep> read_update_step(const Json& value)
{
    return records::read_record(value, "struct variant PlanUpdate::UpdateStep", kUpdateStepFields);
}

Result<AddStep> read_add_step(const Json& value)
{
    return records::read_record(value, "struct variant PlanUpdate::AddStep", kAddStepFields);
}

Result<RemoveStep> read_remove_step(const Json& value)
{
    return records::read_record(value, "struct variant PlanUpdate::RemoveStep", kRemoveStepFields);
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
    // A tag that is present but null or a number is reported as a wrong type, not as missing.
    if (!tag->is_string())
        return fail(json::mismatch(*tag, "variant identifier"));
    // "add_step" gives 1 and so reads an AddStep. A name outside kActions leaves through
    // OSTREL_TRY, so `default` stands for index 2, "remove_step".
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
    static constexpr Field<CreatePlanInput, Json> kCreateFields[] = {
        read_by<Json, &CreatePlanInput::title, read_optional_string>("title"),
        read_by<Json, &CreatePlanInput::steps, records::list_of<read_step_text>>("steps", Presence::Required),
    };
    return records::read_record(records::sorted(input), "struct CreatePlanInput", kCreateFields);
}

Result<UpdatePlanInput> deserialize_update_plan_input(const nlohmann::ordered_json& input)
{
    static constexpr Field<UpdatePlanInput, Json> kUpdateFields[] = {
        read_by<Json, &UpdatePlanInput::plan_message_id, read_optional_string>("plan_message_id"),
        read_by<Json, &UpdatePlanInput::updates, read_plan_updates>("updates", Presence::Required),
    };
    // The field tables read Json, not ordered_json, hence the conversion. That type keeps object
    // keys sorted at every level, so the nested updates reach deserialize_plan_update in byte
    // order too.
    return records::read_record(records::sorted(input), "struct UpdatePlanInput", kUpdateFields);
}

} // namespace ostrel::chat_tools
