#include "chat_tools/tool_dispatch.hpp"

#include "database/database.hpp"
#include "util/str_cat.hpp"

namespace ostrel::chat_tools {

ToolCallOutcome execute_tool_call(std::string_view name, const nlohmann::ordered_json& input,
                                  std::string_view /*tool_call_id*/, ToolCallContext& context)
{
    // semantic_search, execute_ostrel and view_image reach beyond the document; until their
    // routes exist here, their names go to the executor, which answers them as unknown tools.
    auto result = execute_document_tool(name, input, context.working_copy, context.max_result_chars);
    return ToolCallOutcome{std::move(result.text), std::move(result.mutations), std::nullopt, result.is_error};
}

std::optional<std::string> take_ostrel_call(std::uint32_t& counter)
{
    if (counter < kOstrelCallsPerTurn) {
        ++counter;
        return std::nullopt;
    }
    return str_cat("execute_ostrel budget for this turn is used up (", kOstrelCallsPerTurn,
                   " calls). Answer with what you have, or ask the user to run the Ostrel from Quick Actions.");
}

std::optional<std::uint64_t> count_other_indexed_documents(Database& db, std::string_view document_id)
{
    auto locked = db.lock();
    auto query = locked->prepare("SELECT COUNT(*) FROM document_index WHERE id != ?1");
    if (!query || !query->bind(1, document_id))
        return std::nullopt;
    auto row = query->step();
    if (!row || !*row)
        return std::nullopt;
    auto count = query->get<std::int64_t>(0);
    if (!count || *count < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(*count);
}

} // namespace ostrel::chat_tools
