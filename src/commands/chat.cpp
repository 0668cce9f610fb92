#include "commands/chat.hpp"

#include "app/cancel_registry.hpp"
#include "chat_context/user_context.hpp"
#include "chat_history/history_for_model.hpp"
#include "chat_turn/chat_turn.hpp"
#include "chat_turn/document_chat_inputs.hpp"
#include "database/database.hpp"
#include "filesystem/write_guard.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "prompts/prompt_registry.hpp"
#include "providers/provider_decode.hpp"
#include "providers/provider_factory.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/app.hpp"

namespace ostrel {

namespace {

using chat_turn::ChatTurnDocument;
using chat_turn::ChatTurnInput;
using providers::ProviderType;

Result<nlohmann::ordered_json> chat_document_with_tools(CommandCall& call)
{
    auto cancels = OSTREL_TRY(call.require<CancelRegistry>("cancelRegistry"));
    const auto provider_type = OSTREL_TRY(call.arg<ProviderType>("provider"));
    auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
    auto message = OSTREL_TRY(call.arg<std::string>("message"));
    auto content = OSTREL_TRY(call.optional_arg<std::string>("documentContent"));
    auto title = OSTREL_TRY(call.optional_arg<std::string>("documentTitle"));
    auto model = OSTREL_TRY(call.optional_arg<std::string>("model"));
    auto user_context = OSTREL_TRY(call.optional_arg<chat_context::UserContext>("userContext"));
    auto auth_token = OSTREL_TRY(call.optional_arg<std::string>("authToken"));
    auto page_file_path = OSTREL_TRY(call.optional_arg<std::string>("filePath"));
    auto references = OSTREL_TRY(call.optional_arg<std::vector<chat_context::AttachmentMetaIn>>("attachments"));

    // Registered before anything else, so a Stop pressed while the turn is being prepared still
    // reaches it; the registration is cleared on every way out.
    CancelRegistration registration = cancels->register_cancellation(document_id);

    auto db = OSTREL_TRY(call.require<Database>("db"));
    auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
    auto prompts = OSTREL_TRY(call.require<prompts::PromptRegistry>("promptsRegistry"));
    auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
    auto ostrels = call.app().services().try_get<OstrelRegistry>();
    App& app = call.app();
    const bool cloud = provider_type == ProviderType::Cloud;

    return app.runtime().run_blocking([&]() -> Result<nlohmann::ordered_json> {
        ChatTurnInput input;
        input.message = message;
        input.history = OSTREL_TRY(chat_history::load_chat_history_for_llm(*db, document_id));
        chat_turn::drop_trailing_duplicate(input.history, message);
        if (references)
            input.attachments = chat_turn::message_attachments(app, *references, cloud);
        if (cloud)
            chat_turn::load_history_images(app, input.history, input.attachments);

        ChatTurnDocument document;
        std::optional<std::string> row_file_path;
        auto row = chat_turn::load_chat_document_row(*db, document_id);
        if (row && *row) {
            document.id = (*row)->id;
            document.title = (*row)->title;
            document.summary = (*row)->summary.empty() ? std::string(chat_turn::kNoSummary) : (*row)->summary;
            row_file_path = (*row)->file_path;
        } else if (title) {
            document.id = document_id;
            document.title = *title;
            document.summary = std::string(chat_turn::kNoSummary);
        } else {
            return fail("Document not found and no title provided");
        }

        input.file_path = page_file_path ? page_file_path : row_file_path;
        if (input.file_path) {
            // The page names the file: the system's own files never reach a prompt.
            OSTREL_TRY_VOID(guard->check_read_allowed(*input.file_path));
            input.memory_block = chat_turn::read_frontmatter_head(*input.file_path);
        }
        document.content = content.value_or(std::string());

        auto provider = OSTREL_TRY(providers::create_provider(provider_type, auth_token, db.get(), app));
        if (input.file_path)
            input.workspace_root = chat_turn::containing_workspace_root(*config, *input.file_path);
        input.model = model;
        input.user_context = std::move(user_context);

        chat_turn::ChatTurnServices services{
            .app = app,
            .provider = std::move(provider),
            .provider_type = provider_type,
            .database = db.get(),
            .ostrel_registry = ostrels.get(),
            .prompt_registry = *prompts,
            .write_guard = *guard,
            .config = config.get(),
            .cancel_flag = registration.flag(),
        };
        auto result = chat_turn::run_chat_turn(services, document, std::move(input));
        registration.clear();
        if (!result)
            return fail(result.error().message());
        return chat_turn::chat_turn_result_json(*result);
    });
}

} // namespace

void bind_chat_commands(CommandHandlers& handlers)
{
    handlers.bind("chat_document_with_tools", chat_document_with_tools);
}

} // namespace ostrel
