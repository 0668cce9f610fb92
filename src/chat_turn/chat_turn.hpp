#pragma once

// One chat turn about one open document: the model and the tools of the turn, the prompt, then a
// loop of model requests and tool calls until the model answers, stops for the user, or a rail
// of the loop ends the turn (the cancel flag, the tool-call budget, repeated failures, a context
// that stays full). Nothing is sent to the page while the turn runs; its one answer is the
// ChatTurnResult.
//
// The turn blocks its thread for every model call and tool call: run it on the blocking pool.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_context/user_context.hpp"
#include "chat_turn/chat_turn_result.hpp"
#include "filesystem/document_frontmatter.hpp"
#include "providers/llm_provider.hpp"
#include "runtime/cancel_registry.hpp"
#include "util/result.hpp"

namespace ostrel {
class App;
class Database;
class OstrelConfig;
class OstrelRegistry;
class WriteGuard;
namespace prompts {
class PromptRegistry;
}
} // namespace ostrel

namespace ostrel::chat_turn {

// The open document as the turn sees it.
struct ChatTurnDocument {
    std::string id;
    std::string title;
    std::string summary;
    std::string content; // the editor's text, possibly unsaved
};

struct ChatTurnInput {
    std::string message;
    std::vector<providers::ChatAttachment> attachments;
    std::vector<providers::ChatMessage> history; // oldest first
    std::optional<std::string> model;            // the model the user named
    std::optional<chat_context::UserContext> user_context;
    std::optional<DocumentMemoryBlock> memory_block;
    std::optional<std::string> file_path;      // none for a document only the editor has
    std::optional<std::string> workspace_root; // none for a document outside every root
};

// The shared services a turn uses; they outlive it.
struct ChatTurnServices {
    App& app;
    std::shared_ptr<providers::LLMProvider> provider;
    providers::ProviderType provider_type = providers::ProviderType::Local;
    Database* database = nullptr;
    OstrelRegistry* ostrel_registry = nullptr;
    const prompts::PromptRegistry& prompt_registry;
    const WriteGuard& write_guard;
    const OstrelConfig* config = nullptr; // settings.yaml; none: no roots and the default settings
    CancelFlag cancel_flag;
};

// The turn's result, or the error that ended it (the chat prompt could not be rendered, or a
// provider error with no cut answer to fall back on).
Result<ChatTurnResult> run_chat_turn(const ChatTurnServices& services, const ChatTurnDocument& document,
                                     ChatTurnInput input);

} // namespace ostrel::chat_turn
