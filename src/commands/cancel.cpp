#include "commands/cancel.hpp"

#include <string>

#include "runtime/cancel_registry.hpp"
#include "util/log.hpp"

namespace ostrel {

void bind_cancel_commands(CommandHandlers& handlers)
{
    // Sets the flag of every turn running for the document; a document without a running turn
    // is accepted and nothing is kept for later.
    handlers.bind("cancel_chat", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto registry = OSTREL_TRY(call.require<CancelRegistry>("cancelRegistry"));
        auto document_id = OSTREL_TRY(call.arg<std::string>("documentId"));
        auto logger = log::get("ostrel_lib::commands::llm");
        logger->info("[Chat] cancel_chat requested for document {}", document_id);
        const std::size_t reached = registry->request_cancellation(document_id);
        logger->debug("[Chat] cancel_chat reached {} running turn(s) of document {}", reached, document_id);
        return nullptr;
    });
}

Result<OptionalCancel> OptionalCancel::from_call(CommandCall& call)
{
    auto key = OSTREL_TRY(call.optional_arg<std::string>("cancelKey"));
    OptionalCancel out;
    if (!key)
        return out;
    auto registry = OSTREL_TRY(call.require<CancelRegistry>("cancelRegistry"));
    out.m_registration.emplace(registry->register_cancellation(std::move(*key)));
    return out;
}

} // namespace ostrel
