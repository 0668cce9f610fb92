#include "convert/dispatch/pending_converters.hpp"

namespace ostrel::convert {

Result<ConversionResult> convert_docx(const ConverterInput&) { return fail("Unsupported format: docx"); }
Result<ConversionResult> convert_pdf(const ConverterInput&) { return fail("Unsupported format: pdf"); }

} // namespace ostrel::convert
