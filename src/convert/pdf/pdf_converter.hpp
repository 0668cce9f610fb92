#pragma once

// The PDF converter: the text of every page read through the PDF reader module and laid out as
// Markdown, the pictures of scanned pages and embedded images kept as PNG image assets, and the
// user's sentences about what was left out.

#include <string>

#include "convert/conversion_result.hpp"
#include "util/result.hpp"

namespace ostrel::convert {

// The document as Markdown with its pictures, title and warnings; `source_format` "pdf".
Result<ConversionResult> convert_pdf(const ConverterInput& input);

// Every run of more than two LF characters becomes two; everything else, CR included, is kept.
// Works in the text's own buffer.
std::string collapse_newline_runs(std::string text);

} // namespace ostrel::convert
