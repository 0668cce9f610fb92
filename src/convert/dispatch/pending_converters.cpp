#include "convert/dispatch/pending_converters.hpp"

namespace ostrel::convert {

Result<ConversionResult> convert_docx(const ConverterInput&) { return fail("Unsupported format: docx"); }
Result<ConversionResult> convert_pdf(const ConverterInput&) { return fail("Unsupported format: pdf"); }
Result<ConversionResult> convert_odt(const ConverterInput&) { return fail("Unsupported format: odt"); }

Result<std::string> odt_html_preview(const std::filesystem::path&) { return fail("HTML preview not supported for odt files"); }

} // namespace ostrel::convert
