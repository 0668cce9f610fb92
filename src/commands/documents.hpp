#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The document record commands (create_document, get_document, list_documents, update_document,
// delete_document, discard_ephemeral_document) and the document details commands
// (get_document_details, update_document_details).
void bind_documents_commands(CommandHandlers& handlers);

} // namespace ostrel
