/*
 * Carries a chat message from the page into one chat turn. The command decodes its arguments into
 * a request, registers the document for cancellation, gathers the services and runs the turn as
 * blocking work of the runtime. The registration's flag travels with the services, so a cancel
 * under the same document id can reach the turn while it runs. The outcome comes back as JSON or
 * as an error message.
 */
#include "commands/chat.hpp"

#include "chat_context/user_context.hpp"
#include "chat_turn/chat_turn_result.hpp"
#include "chat_turn/document_chat.hpp"
#include "database/database.hpp"
#include "filesystem/write_guard.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "prompts/prompt_registry.hpp"
#include "providers/provider_decode.hpp"
#include "runtime/cancel_registry.hpp"
#include "settings/ostrel_config.hpp"
#include "shell/app.hpp"

namespace ostrel {

namespace {

using chat_turn::DocumentChatRequest;
using providers::ProviderType;

// The first argument that is missing or cannot be decoded ends the read with its error. Optional
// arguments that are absent leave their fields empty.
Result<DocumentChatRequest> read_request(CommandCall& call)
{
    DocumentChatRequest request;
    request.provider_type = OSTREL_TRY(call.arg<ProviderType>("provider"));
    request.document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
    request.message = OSTREL_TRY(call.arg<std::string>("message"));
    request.document_content = OSTREL_TRY(call.optional_arg<std::string>("documentContent"));
    request.document_title = OSTREL_TRY(call.optional_arg<std::string>("documentTitle"));
    request.model = OSTREL_TRY(call.optional_arg<std::string>("model"));
    request.user_context = OSTREL_TRY(call.optional_arg<chat_context::UserContext>("userContext"));
    request.auth_token = OSTREL_TRY(call.optional_arg<std::string>("authToken"));
    request.file_path = OSTREL_TRY(call.optional_arg<std::string>("filePath"));
    request.attachments = OSTREL_TRY(call.optional_arg<std::vector<chat_context::AttachmentMetaIn>>("attachments"));
    return request;
}

Result<nlohmann::ordered_json> chat_document_with_tools(CommandCall& call)
{
    auto cancels = OSTREL_TRY(call.require<CancelRegistry>("cancelRegistry"));
    auto request = OSTREL_TRY(read_request(call));
    // Registered before anything else, so a Stop pressed while the turn is being prepared still
    // reaches it; the registration is cleared on every way out.
    CancelRegistration registration = cancels->register_cancellation(request.document_id);
    auto db = OSTREL_TRY(call.require<Database>("db"));
    auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
    auto prompts = OSTREL_TRY(call.require<prompts::PromptRegistry>("promptsRegistry"));
    auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
    // Looked up with try_get, so a turn also runs when no such registry is registered; the
    // services then carry a null pointer.
    auto ostrels = call.app().services().try_get<OstrelRegistry>();
    const chat_turn::DocumentChatServices services{call.app(), *db,     *config, *prompts, *guard, ostrels.get(),
                                                   registration.flag()};
    // The lambda works on this function's locals by reference, so they must stay alive until
    // run_blocking hands back the result.
    return call.app().runtime().run_blocking([&]() -> Result<nlohmann::ordered_json> {
        auto result = chat_turn::run_document_chat(services, std::move(request));
        // Ends the registration as soon as the turn is over, before its result is turned into an
        // answer.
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
