/*
 * Builds the tool records, finds one by name, decides which complexity a model gets and writes a
 * record as JSON. The complexity chosen by tool_complexity_for_model is what description_for,
 * input_schema_for and definition_to_json take to select between the full and the simplified
 * texts. Lookups share one list built on first use, whereas build_chat_tools makes a fresh list on
 * each call.
 */
#include "chat_tools/tool_catalogue.hpp"

#include <charconv>

#include "models/curated_catalogue.hpp"
#include "util/text_case.hpp"

namespace ostrel::chat_tools {

// The switch has no default, so a compiler that warns on unhandled enumerators can point out a new
// category. The return after it only serves values outside the enumeration.
std::string_view category_name(ToolCategory category)
{
    switch (category) {
    case ToolCategory::Reading: return "Reading";
    case ToolCategory::Writing: return "Writing";
    case ToolCategory::Annotation: return "Annotation";
    case ToolCategory::Orchestration: return "Orchestration";
    }
    return "Reading";
}

std::string_view requirement_name(ToolRequirement requirement)
{
    switch (requirement) {
    case ToolRequirement::OstrelsAvailable: return "OstrelsAvailable";
    case ToolRequirement::SemanticSearchAvailable: return "SemanticSearchAvailable";
    case ToolRequirement::CloudProvider: return "CloudProvider";
    }
    return "OstrelsAvailable";
}

std::string_view complexity_name(ToolComplexity complexity)
{
    return complexity == ToolComplexity::Full ? "Full" : "Simplified";
}

// Falls back to the full text when no simplified one exists. The reference points into this
// definition, so it must not outlive it.
const std::string& ChatToolDefinition::description_for(ToolComplexity complexity) const
{
    if (complexity == ToolComplexity::Simplified && simplified_description)
        return *simplified_description;
    return description;
}

const nlohmann::json& ChatToolDefinition::input_schema_for(ToolComplexity complexity) const
{
    if (complexity == ToolComplexity::Simplified && simplified_input_schema)
        return *simplified_input_schema;
    return input_schema;
}

std::vector<ChatToolDefinition> build_chat_tools()
{
    std::vector<ChatToolDefinition> tools;
// Each name in the list expands to one push_back; semantic_search, for instance, becomes
// tools.push_back(define_semantic_search_tool()). The order of the list is therefore the order of
// the vector.
#define OSTREL_ADD_CHAT_TOOL(name) tools.push_back(define_##name##_tool());
    OSTREL_CHAT_TOOLS(OSTREL_ADD_CHAT_TOOL)
#undef OSTREL_ADD_CHAT_TOOL
    return tools;
}

namespace {

// Whether some run of ASCII digits directly followed by "b", taken left to right without
// overlap, reads as a 32-bit number of at least 70. A run too long for 32 bits is skipped. This
// is the leftmost-match scan of `(\d+)b`: a match can only start at the first digit of a run
// that a "b" follows.
bool names_large_model(std::string_view id)
{
    // In "mixtral-8x70b" the 8 is passed over because an "x" follows it, then 70 is followed by
    // "b" and gives true; "7b" is read but is too small. Only a lower-case "b" counts, so the
    // caller lowers the id first.
    std::size_t position = 0;
    while (position < id.size()) {
        if (id[position] < '0' || id[position] > '9') {
            ++position;
            continue;
        }
        const std::size_t start = position;
        while (position < id.size() && id[position] >= '0' && id[position] <= '9')
            ++position;
        // Position now stands on a non-digit or at the end, so the next round steps over it or the
        // loop ends.
        if (position >= id.size() || id[position] != 'b')
            continue;
        std::uint32_t value = 0;
        const auto [end, error] = std::from_chars(id.data() + start, id.data() + position, value);
        ++position; // past the "b"
        // After the step past the "b", position - 1 is where the digits end. A run too large for
        // 32 bits sets an error code, and the scan goes on with the rest of the id.
        if (error == std::errc() && end == id.data() + position - 1 && value >= 70)
            return true;
    }
    return false;
}

} // namespace

const ChatToolDefinition* find_chat_tool(std::string_view name)
{
    // Built once: the definitions are constant, and a turn looks a tool up for every call.
    static const std::vector<ChatToolDefinition> tools = build_chat_tools();
    for (const auto& tool : tools)
        if (tool.name == name)
            return &tool;
    return nullptr;
}

// The order of the checks is the rule: a curated entry that states a schema wins over the size in
// the id, so a "70b" model marked Simplified stays Simplified. An entry without a tool_schema
// falls through to the id.
ToolComplexity tool_complexity_for_model(std::string_view provider_name, std::optional<std::string_view> model_id,
                                         const models::CuratedCatalogue& catalogue)
{
    if (provider_name != "llamacpp")
        return ToolComplexity::Full;
    if (!model_id)
        return ToolComplexity::Simplified;
    if (const auto* model = models::find_curated_model(catalogue, *model_id); model && model->tool_schema)
        return *model->tool_schema == models::ToolSchemaVariant::Full ? ToolComplexity::Full
                                                                       : ToolComplexity::Simplified;
    return names_large_model(unicode_lowercase_keeping_bytes(*model_id)) ? ToolComplexity::Full : ToolComplexity::Simplified;
}

ToolComplexity tool_complexity_for_model(std::string_view provider_name, std::optional<std::string_view> model_id)
{
    // In these cases the other overload returns before it consults the catalogue, so an empty one
    // is enough and the built-in one is not asked for.
    if (provider_name != "llamacpp" || !model_id)
        return tool_complexity_for_model(provider_name, model_id, models::CuratedCatalogue{});
    return tool_complexity_for_model(provider_name, model_id, models::builtin_catalogue());
}

nlohmann::ordered_json definition_to_json(const ChatToolDefinition& definition, ToolComplexity complexity)
{
    // Created as an array so that a tool without requirements shows [] and not null.
    nlohmann::ordered_json requirements = nlohmann::ordered_json::array();
    for (const auto requirement : definition.requirements)
        requirements.push_back(requirement_name(requirement));
    nlohmann::ordered_json out;
    out["name"] = definition.name;
    out["category"] = category_name(definition.category);
    out["overview_text"] = definition.overview_text;
    // Full offers every tool; Simplified offers only those flagged for it.
    out["offered"] = complexity == ToolComplexity::Full || definition.offered_under_simplified;
    out["requirements"] = std::move(requirements);
    out["description"] = definition.description_for(complexity);
    // Written out and parsed again to move from json to ordered_json. The dump lists keys in
    // sorted order, and the ordered type then keeps that order.
    out["input_schema"] = nlohmann::ordered_json::parse(definition.input_schema_for(complexity).dump());
    return out;
}

} // namespace ostrel::chat_tools
