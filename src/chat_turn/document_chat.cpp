/*
 * Gathers what a document chat request needs and hands it to run_chat_turn: the stored history,
 * attachments, the document, its memory block, a provider and the workspace root. History, the
 * document, the read check and the provider can each end the request with an error before the turn
 * starts. The file path is settled before the steps that depend on it.
 */
#include "chat_turn/document_chat.hpp"

#include "chat_history/history_for_model.hpp"
#include "chat_turn/document_chat_inputs.hpp"
#include "database/database.hpp"
#include "filesystem/write_guard.hpp"
#include "providers/provider_factory.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/app.hpp"

namespace ostrel::chat_turn {

namespace {

// The document as the turn sees it: the index row's id, title and summary, else the page's title.
Result<ChatTurnDocument> turn_document(Database& database, const DocumentChatRequest& request,
                                       std::optional<std::string>& row_file_path)
{
    ChatTurnDocument document;
    auto row = load_chat_document_row(database, request.document_id);
    // A failed lookup and a missing row are treated alike: both fall back to the title sent by the
    // page.
    if (row && *row) {
        document.id = (*row)->id;
        document.title = (*row)->title;
        document.summary = (*row)->summary.empty() ? std::string(kNoSummary) : (*row)->summary;
        // Written only when a row is found; otherwise the caller's value stays empty.
        row_file_path = (*row)->file_path;
    } else if (request.document_title) {
        document.id = request.document_id;
        document.title = *request.document_title;
        document.summary = std::string(kNoSummary);
    } else {
        return fail("Document not found and no title provided");
    }
    // The text comes from the request and never from the index row; when absent it is empty, which
    // is not an error.
    document.content = request.document_content.value_or(std::string());
    return document;
}

} // namespace

Result<ChatTurnResult> run_document_chat(const DocumentChatServices& services, DocumentChatRequest request)
{
    const bool cloud = request.provider_type == providers::ProviderType::Cloud;
    ChatTurnInput input;
    input.message = request.message;
    input.history = OSTREL_TRY(chat_history::load_chat_history_for_llm(services.database, request.document_id));
    // Without this, a history that already ends with the current message would present it twice.
    drop_trailing_duplicate(input.history, request.message);
    if (request.attachments)
        input.attachments = message_attachments(services.app, *request.attachments, cloud);
    // Runs after the message's own attachments are set, because it works on the same list.
    if (cloud)
        load_history_images(services.app, input.history, input.attachments);

    std::optional<std::string> row_file_path;
    const ChatTurnDocument document = OSTREL_TRY(turn_document(services.database, request, row_file_path));
    // The request's path wins over the one in the index row.
    input.file_path = request.file_path ? request.file_path : row_file_path;
    if (input.file_path) {
        // The page names the file: the system's own files never reach a prompt.
        OSTREL_TRY_VOID(services.write_guard.check_read_allowed(*input.file_path));
        input.memory_block = read_frontmatter_head(*input.file_path);
    }

    // Created after the read check, so a refused path ends the request before any provider exists.
    auto provider = OSTREL_TRY(
        providers::create_provider(request.provider_type, request.auth_token, &services.database, services.app));
    if (input.file_path)
        input.workspace_root = containing_workspace_root(services.config, *input.file_path);
    // Moving is possible because request is taken by value and these two fields are not read
    // again.
    input.model = std::move(request.model);
    input.user_context = std::move(request.user_context);

    const ChatTurnServices turn_services{
        .app = services.app,
        .provider = std::move(provider),
        .provider_type = request.provider_type,
        .database = &services.database,
        .ostrel_registry = services.ostrel_registry,
        .prompt_registry = services.prompt_registry,
        .write_guard = services.write_guard,
        .config = &services.config,
        .cancel_flag = services.cancel_flag,
    };
    return run_chat_turn(turn_services, document, std::move(input));
}

} // namespace ostrel::chat_turn
