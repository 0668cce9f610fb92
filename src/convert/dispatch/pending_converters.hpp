#pragma once

// The converters of the formats whose readers come later. Each answers as unsupported until its
// reader exists; the dispatch already calls it with the inputs it will need.

#include <string>

#include "convert/conversion_result.hpp"
#include "util/result.hpp"

namespace ostrel::convert {

Result<ConversionResult> convert_docx(const ConverterInput& input);
Result<ConversionResult> convert_pdf(const ConverterInput& input);

} // namespace ostrel::convert
