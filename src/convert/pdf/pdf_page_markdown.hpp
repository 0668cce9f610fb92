#pragma once

// PDF text to Markdown, without any layout model from the file: lines rebuilt from the character
// boxes (pdf_page_lines.hpp), headings recognised by font size against the document's body size,
// tables and tables of contents kept line by line, lines that were only wrapped rejoined,
// line-end hyphens removed, and the pictures placed between the lines by their height.

#include <string>
#include <vector>

#include "convert/pdf/pdf_page_lines.hpp"
#include "convert/pdf/pdf_page_text.hpp"

namespace ostrel::convert {

// The Markdown of the whole document: the texts of the pages that gave any, joined by "\n\n".
std::string pdf_pages_to_markdown(std::vector<PdfPageText> pages);

// The same from pages whose lines were already built; `document_sizes` tallies the sizes of every
// page (the sum of their `sizes`).
std::string pdf_layouts_to_markdown(std::vector<PdfPageLayout> pages, const FontSizeTally& document_sizes);

} // namespace ostrel::convert
