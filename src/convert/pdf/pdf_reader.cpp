/*
 * Opens the PDF reader and renderer modules through one shared loading template, and owns the lock
 * that callers hold while using them. The module paths are fixed at build time, or null where the
 * build defines none.
 */
#include "convert/pdf/pdf_reader.hpp"

#include "shell/program_module.hpp"

namespace ostrel::convert {

namespace {

#ifdef OSTREL_PDF_IMPORT_MODULE_PATH
constexpr const char* kBuiltPath = OSTREL_PDF_IMPORT_MODULE_PATH;
#else
constexpr const char* kBuiltPath = nullptr;
#endif
#ifdef OSTREL_PDF_RENDER_MODULE_PATH
constexpr const char* kBuiltRenderPath = OSTREL_PDF_RENDER_MODULE_PATH;
#else
constexpr const char* kBuiltRenderPath = nullptr;
#endif

} // namespace

Result<PdfReaderModule*> load_pdf_reader()
{
    return load_program_module<PdfReaderModule>("the PDF reader", "ostrel-pdf-import.so", kBuiltPath, kPdfReaderModuleEntry);
}

Result<PdfReaderModule*> load_pdf_reader_for_first_use()
{
    // Name, file, path and entry match load_pdf_reader; only the binding differs.
    return load_program_module<PdfReaderModule>("the PDF reader", "ostrel-pdf-import.so", kBuiltPath,
                                                kPdfReaderModuleEntry, ModuleBinding::AtFirstCall);
}

Result<PdfRenderModule*> load_pdf_renderer()
{
    return load_program_module<PdfRenderModule>("the PDF page renderer", "ostrel-pdf-render.so", kBuiltRenderPath,
                                                kPdfRenderModuleEntry);
}

std::mutex& pdfium_lock()
{
    // A function-local static is built once, at the first call, even when threads race to it.
    static std::mutex lock;
    return lock;
}

} // namespace ostrel::convert
