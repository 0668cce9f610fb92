/*
 * Turns a chat turn's result into JSON: one function builds the object, the other dumps it as
 * single-line text with non-ASCII characters left unescaped.
 */
#include "chat_turn/chat_turn_result.hpp"

namespace ostrel::chat_turn {

nlohmann::ordered_json chat_turn_result_json(const ChatTurnResult& result)
{
    // An ordered_json object keeps its members in the order they are inserted, so the sequence of
    // assignments below is the member order of the output.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["content"] = result.content;
    if (result.thinking)
        out["thinking"] = *result.thinking;
    // Set before the loop, so that a turn without tool calls yields [] here and not a missing
    // member; mutations are handled the same way.
    out["tool_calls"] = nlohmann::ordered_json::array();
    for (const auto& call : result.tool_calls)
        out["tool_calls"].push_back(chat_tools::to_json(call));
    out["model"] = result.model;
    out["mutations"] = nlohmann::ordered_json::array();
    for (const auto& mutation : result.mutations)
        out["mutations"].push_back(chat_tools::to_json(mutation));
    if (result.status)
        out["status"] = *result.status;
    if (result.pending_data)
        out["pending_data"] = *result.pending_data;
    if (result.empty_retries != 0)
        out["empty_retries"] = result.empty_retries;
    if (result.cancelled)
        out["cancelled"] = true;
    if (result.content_truncation)
        out["content_truncation"] = nlohmann::ordered_json{{"injected_words", result.content_truncation->injected_words},
                                                           {"total_words", result.content_truncation->total_words}};
    if (result.memory_changes)
        out["memory_changes"] = chat_tools::to_json(*result.memory_changes);
    return out;
}

std::string serialize_chat_turn_result(const ChatTurnResult& result)
{
    // Model texts are not always valid UTF-8; a broken sequence is written as U+FFFD.
    return chat_turn_result_json(result).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace ostrel::chat_turn
