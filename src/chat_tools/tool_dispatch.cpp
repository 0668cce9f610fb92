#include "chat_tools/tool_dispatch.hpp"

#include "chat_tools/ostrel_tool.hpp"
#include "chat_tools/semantic_search_tool.hpp"
#include "chat_tools/view_image_tool.hpp"
#include "database/database.hpp"
#include "filesystem/write_guard.hpp"
#include "shell/app.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "util/str_cat.hpp"

namespace ostrel::chat_tools {

namespace {

ToolCallOutcome refusal(std::string_view text) { return ToolCallOutcome{std::string(text), {}, std::nullopt, true}; }

// The system's own places as the write guard holds them, else as the application's folders are.
std::optional<ProtectedPlaces> protected_places(App* app)
{
    if (!app)
        return std::nullopt;
    if (auto guard = app->services().try_get<WriteGuard>())
        return guard->places();
    auto data = app->app_data_dir();
    if (!data)
        return std::nullopt;
    ProtectedPlaces places{*data, std::nullopt};
    if (auto config = app->config_dir())
        places.secrets_dir = *config / "ostrel";
    return places;
}

// The budget counts only calls of a recipe that exists: a call the tool will refuse for a bad
// id costs nothing, and a refused call reads no variable and renders nothing.
ToolCallOutcome dispatch_execute_ostrel(const nlohmann::ordered_json& input, ToolCallContext& context)
{
    if (!context.registry)
        return refusal("execute_ostrel unavailable: Ostrels registry not available");
    if (input.is_object()) {
        const auto id = input.find("ostrel_id");
        if (id != input.end() && id->is_string() && context.registry->find_ostrel(id->get_ref<const std::string&>()))
            if (auto spent = take_ostrel_call(context.ostrel_calls))
                return refusal(*spent);
    }
    return execute_ostrel(input, context);
}

} // namespace

ToolCallOutcome execute_tool_call(std::string_view name, const nlohmann::ordered_json& input,
                                  std::string_view tool_call_id, ToolCallContext& context)
{
    if (name == "execute_ostrel")
        return dispatch_execute_ostrel(input, context);
    if (name == "semantic_search") {
        if (!context.db)
            return refusal("semantic_search unavailable: document not indexed");
        return semantic_search(input, context);
    }
    if (name == "view_image") {
        const ConversationView conversation = context.conversation;
        return view_image(input, ViewImageRequest{.document_text = context.working_copy.content,
                                                  .document_path = context.document_path,
                                                  .workspace_roots = context.workspace_roots,
                                                  .protected_places = protected_places(context.app),
                                                  .shown_images = context.shown_images,
                                                  .tool_call_id = tool_call_id,
                                                  .still_visible = [conversation](std::string_view id) {
                                                      return is_image_still_visible(conversation, id);
                                                  }});
    }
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
