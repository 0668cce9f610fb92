/*
 * Routes a tool call by its exact name to the function that carries it out and returns that
 * function's result unchanged. The tools that read or mark get a view of the content, the two
 * editing tools get the whole working copy so that they can change it, and the rest get only their
 * input.
 */
#include "chat_tools/document_tools.hpp"

#include "chat_tools/annotation_tools.hpp"
#include "chat_tools/editing_tools.hpp"
#include "chat_tools/plan_tools.hpp"
#include "chat_tools/reading_tools.hpp"
#include "util/str_cat.hpp"

namespace ostrel::chat_tools {

DocumentToolResult execute_document_tool(std::string_view name, const nlohmann::ordered_json& input,
                                         DocumentWorkingCopy& working_copy, std::uint64_t max_result_chars)
{
    // Every document tool is here; the tools that reach beyond the document are routed by the
    // dispatch, and any other name is answered as unknown.
    if (name == "search_document")
        return search_document(input, working_copy.content, max_result_chars);
    if (name == "get_outline")
        return get_outline(input, working_copy.content, max_result_chars);
    if (name == "get_document_content")
        return get_document_content(input, working_copy.content, max_result_chars);
    if (name == "edit_document")
        return edit_document(input, working_copy);
    if (name == "append_content")
        return append_content(input, working_copy);
    if (name == "annotate")
        return annotate(input, working_copy.content);
    if (name == "assess")
        return assess(input, working_copy.content);
    if (name == "annotate_document")
        return annotate_document(input, working_copy.content);
    if (name == "clear_markers")
        return clear_markers(input);
    // The current time is passed in as an argument, so create_plan receives the clock value from
    // here.
    if (name == "create_plan")
        return create_plan(input, now_utc());
    if (name == "update_plan")
        return update_plan(input);
    if (name == "prompt_user")
        return prompt_user(input);
    // An unmatched name yields an error result rather than an exception, and the working copy is
    // untouched.
    return {str_cat("Unknown tool: ", name), true, {}};
}

} // namespace ostrel::chat_tools
