#pragma once

// The PDF converter: the text of every page read through the PDF reader module and laid out as
// Markdown, the pictures of scanned pages and embedded images kept as PNG image assets, and the
// user's sentences about what was left out. `convert_pdf` (convert/dispatch/format_converters.hpp)
// is its entry from the dispatch.

#include <string>

namespace ostrel::convert {

// Every run of more than two LF characters becomes two; everything else, CR included, is kept.
// Works in the text's own buffer.
std::string collapse_newline_runs(std::string text);

} // namespace ostrel::convert
