#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The legal documents and their acceptance: legal_get_required_acceptances,
// legal_get_document_content and legal_record_acceptances.
void bind_legal_commands(CommandHandlers& handlers);

} // namespace ostrel
