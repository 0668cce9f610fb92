/*
 * Asks load_program_module for the PDF renderer by file name and entry symbol. kBuiltPath adds a
 * path fixed at build time, or null when none was defined.
 */
#include "export/pdf_renderer_loader.hpp"

#include "shell/program_module.hpp"

namespace ostrel::exporting {

namespace {

#ifdef OSTREL_PDF_EXPORT_MODULE_PATH
constexpr const char* kBuiltPath = OSTREL_PDF_EXPORT_MODULE_PATH;
#else
constexpr const char* kBuiltPath = nullptr;
#endif

} // namespace

Result<pdf::PdfRendererModule*> load_pdf_renderer()
{
    return load_program_module<pdf::PdfRendererModule>("the PDF renderer", "ostrel-pdf-export.so", kBuiltPath,
                                                       pdf::kPdfRendererEntry);
}

} // namespace ostrel::exporting
