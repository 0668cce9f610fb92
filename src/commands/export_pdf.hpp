#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// export_to_pdf: the PDF's bytes as the project's byte answer (a JSON binary value, which the shell
// sends as the raw body), made on the blocking pool.
void bind_export_pdf_commands(CommandHandlers& handlers);

} // namespace ostrel
