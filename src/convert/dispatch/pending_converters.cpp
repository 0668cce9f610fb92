/*
 * Answers each DOCX conversion with the same refusal, whatever the input.
 */
#include "convert/dispatch/pending_converters.hpp"

namespace ostrel::convert {

Result<ConversionResult> convert_docx(const ConverterInput&) { return fail("Unsupported format: docx"); }

} // namespace ostrel::convert
