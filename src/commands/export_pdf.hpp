#pragma once

#include <cstdint>
#include <vector>

#include "app/dispatcher.hpp"
#include "export/pdf_renderer/render_request.hpp"

namespace ostrel {

// export_to_pdf, made on the blocking pool. Its answer is the project's byte answer (a JSON binary
// value, which the shell sends as the raw body): one line of JSON, {"warnings":[...]} with the
// sentences the user is told beside the file (characters drawn as boxes; none when all were
// drawn), a line feed, then the PDF's bytes.
void bind_export_pdf_commands(CommandHandlers& handlers);

// The answer's bytes for `rendered`: its head line, then its PDF.
std::vector<std::uint8_t> pdf_answer_bytes(const pdf::RenderedPdf& rendered);

} // namespace ostrel
