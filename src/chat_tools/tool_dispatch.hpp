#pragma once

// The one entry of the chat tools: the chat turn loop calls execute_tool_call once for every tool
// call of the model's answer, one after the other, and appends the outcome to the conversation.
// It never fails as a whole: every problem becomes the outcome's text, mostly with is_error set,
// and the turn goes on.
//
// The turn owns everything the context refers to and lends it for one call; the calls of a turn
// never overlap, so the mutable parts (the working copy, the recipe-call counter, the shown
// images) need no lock. It runs on the turn's worker thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "chat_tools/document_tools.hpp"
#include "providers/llm_provider.hpp"

namespace ostrel {
class Database;
class OstrelRegistry;
class App;
} // namespace ostrel

namespace ostrel::chat_tools {

// The images already shown to the model in this turn: image path -> id of the tool call that
// showed it.
using ShownImages = std::map<std::string, std::string, std::less<>>;

// The conversation so far and the content blocks of the model's current answer.
struct ConversationView {
    std::span<const providers::LLMChatMessage> messages;
    std::span<const providers::ContentBlock> current_answer;
};

struct ToolCallContext {
    DocumentWorkingCopy& working_copy;
    std::uint64_t max_result_chars = 0;
    Database* db = nullptr;
    OstrelRegistry* registry = nullptr;
    std::shared_ptr<providers::LLMProvider> provider;
    providers::ProviderType provider_type = providers::ProviderType::Local;
    App* app = nullptr;
    std::optional<std::uint32_t> local_context_window;
    std::optional<std::string> document_language;
    std::optional<std::string> workspace_root;
    bool index_may_lag = false;
    std::uint32_t& ostrel_calls; // execute_ostrel calls admitted so far; 0 when the turn starts
    std::optional<std::string> document_path;
    std::vector<std::string> workspace_roots;
    ShownImages& shown_images;
    ConversationView conversation;
    bool workspace_search_allowed = false; // read by the turn loop only
    std::stop_token stop; // the turn's Stop: ends a model call a tool makes (execute_ostrel)
};

struct ToolCallOutcome {
    std::string text;
    std::vector<DocumentMutation> mutations;
    std::optional<providers::ToolResultImage> image;
    bool is_error = false;
};

// Runs the tool `name` with `input` through its catalogue record's run function; a name the
// catalogue does not hold gives "Unknown tool: <name>" with is_error set. `tool_call_id` is the
// id the model gave the call.
ToolCallOutcome execute_tool_call(std::string_view name, const nlohmann::ordered_json& input,
                                  std::string_view tool_call_id, ToolCallContext& context);

// The outcome of a tool that needs nothing but the open document.
ToolCallOutcome document_outcome(DocumentToolResult result);

// The outcome of a call the tool refuses: `text`, with is_error set.
ToolCallOutcome refused_call(std::string_view text);

inline constexpr std::uint32_t kOstrelCallsPerTurn = 2;

// Admits one more execute_ostrel call of the turn while fewer than kOstrelCallsPerTurn were
// admitted (the counter grows by one); otherwise leaves the counter and gives the refusal text.
std::optional<std::string> take_ostrel_call(std::uint32_t& counter);

// The number of indexed documents other than `document_id`; none when the database fails.
std::optional<std::uint64_t> count_other_indexed_documents(Database& db, std::string_view document_id);

} // namespace ostrel::chat_tools
