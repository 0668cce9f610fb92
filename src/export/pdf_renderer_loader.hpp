#pragma once

#include "export/pdf_renderer/pdf_renderer_module.hpp"
#include "util/result.hpp"

namespace ostrel::exporting {

// The PDF renderer, from the module ostrel-pdf-export.so opened at the first call (later calls give the
// first call's answer). Fails with "could not load the PDF renderer: <reason>".
Result<pdf::PdfRendererModule*> load_pdf_renderer();

} // namespace ostrel::exporting
