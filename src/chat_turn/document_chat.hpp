#pragma once

// One chat turn about a document as the page asks for it: the stored conversation, the message's
// pictures, the document's index row (or the page's title for a document not indexed yet), the
// memory block at the head of its file, the provider and the workspace root, gathered and handed
// to run_chat_turn. Runs on a blocking worker; it writes nothing itself (the turn does).

#include <optional>
#include <string>
#include <vector>

#include "chat_context/user_context.hpp"
#include "chat_turn/chat_turn.hpp"
#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel::chat_turn {

// The page's request, as the document chat command decodes it.
struct DocumentChatRequest {
    providers::ProviderType provider_type = providers::ProviderType::Local;
    std::string document_id;
    std::string message;
    std::optional<std::string> document_content; // the editor's text; none: empty
    std::optional<std::string> document_title;   // used only when the index has no row
    std::optional<std::string> model;
    std::optional<chat_context::UserContext> user_context;
    std::optional<std::string> auth_token;
    std::optional<std::string> file_path; // the page's path; else the index row's
    std::optional<std::vector<chat_context::AttachmentMetaIn>> attachments;
};

struct DocumentChatServices {
    App& app;
    Database& database;
    const OstrelConfig& config;
    const prompts::PromptRegistry& prompt_registry;
    const WriteGuard& write_guard;
    OstrelRegistry* ostrel_registry = nullptr; // none: execute_ostrel is refused
    CancelFlag cancel_flag;
};

// The turn's result. Fails with "Document not found and no title provided" when the index has no
// row for the document and the page gave no title, with the write guard's refusal when the file
// is one of the system's own, with the provider's text when no provider can be made, and with the
// turn's own error.
Result<ChatTurnResult> run_document_chat(const DocumentChatServices& services, DocumentChatRequest request);

} // namespace ostrel::chat_turn
