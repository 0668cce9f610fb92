/*
 * Turns a tool name into the outcome of its run function, and holds the helpers that shape
 * outcomes and limit calls. Refusals are ordinary outcomes with is_error set, so the caller
 * handles one type. The call budget lives in the caller's counter; nothing is kept here between
 * calls.
 */
#include "chat_tools/tool_dispatch.hpp"

#include "chat_tools/tool_catalogue.hpp"
#include "database/database.hpp"
#include "util/str_cat.hpp"

namespace ostrel::chat_tools {

ToolCallOutcome execute_tool_call(std::string_view name, const nlohmann::ordered_json& input,
                                  std::string_view tool_call_id, ToolCallContext& context)
{
    const ChatToolDefinition* tool = find_chat_tool(name);
    if (!tool || !tool->run)
        return refused_call(str_cat("Unknown tool: ", name));
    return tool->run(input, tool_call_id, context);
}

ToolCallOutcome document_outcome(DocumentToolResult result)
{
    return ToolCallOutcome{std::move(result.text), std::move(result.mutations), std::nullopt, result.is_error};
}

ToolCallOutcome refused_call(std::string_view text) { return ToolCallOutcome{std::string(text), {}, std::nullopt, true}; }

std::optional<std::string> take_ostrel_call(std::uint32_t& counter)
{
    // With a limit of 2, counters 0 and 1 are admitted and become 1 and 2; at 2 the text is
    // returned.
    if (counter < kOstrelCallsPerTurn) {
        ++counter;
        return std::nullopt;
    }
    return str_cat("execute_ostrel budget for this turn is used up (", kOstrelCallsPerTurn,
                   " calls). Answer with what you have, or ask the user to run the Ostrel from Quick Actions.");
}

std::optional<std::uint64_t> count_other_indexed_documents(Database& db, std::string_view document_id)
{
    // Declared before the query, so the statement is destroyed while the lock is still held.
    auto locked = db.lock();
    auto query = locked->prepare("SELECT COUNT(*) FROM document_index WHERE id != ?1");
    if (!query || !query->bind(1, document_id))
        return std::nullopt;
    auto row = query->step();
    if (!row || !*row)
        return std::nullopt;
    auto count = query->get<std::int64_t>(0);
    // A negative count would wrap to a huge number in the unsigned cast below.
    if (!count || *count < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(*count);
}

} // namespace ostrel::chat_tools
