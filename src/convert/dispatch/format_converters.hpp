#pragma once

// The converters the dispatch calls that have no header of their own: DOCX and PDF. (HTML, ODT and
// RTF are declared in their folders.)

#include <string>

#include "convert/conversion_result.hpp"
#include "util/result.hpp"

namespace ostrel::convert {

Result<ConversionResult> convert_docx(const ConverterInput& input);
Result<ConversionResult> convert_pdf(const ConverterInput& input);

} // namespace ostrel::convert
