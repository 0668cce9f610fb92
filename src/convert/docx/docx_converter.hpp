#pragma once

// The DOCX converter: one Word document (an Office Open XML package) into Markdown. The package's
// XML parts are read one at a time, each at most 64 MiB, and released once used: the title from
// the core properties, the numbering and styles, the footnotes and endnotes (walked for their
// texts), the comments (only counted), and last the document part, walked into blocks. Pictures go
// through the conversion's image collector. Only four things fail a conversion: the file cannot
// be opened, it is not a ZIP archive, it has no readable "word/document.xml", or the cancel flag
// is set (looked at before and between the reads and during the walks). Everything else left out
// is told in the warnings.

#include <string>
#include <vector>

#include "convert/conversion_result.hpp"
#include "convert/docx/docx_walker.hpp"
#include "util/result.hpp"

namespace ostrel::convert {

// The document as Markdown with its pictures, title and warnings; `source_format` "docx". Fails
// with one of the four failures above.
Result<ConversionResult> convert_docx(const ConverterInput& input);

// The blocks as Markdown: headings, paragraphs, list items (each nested under the text of the last
// item of a lower level before it, an extra blank line after a list), pipe tables and picture
// references, trimmed at both ends.
std::string render_docx_blocks(const std::vector<DocxBlock>& blocks);

// The definitions of the referenced notes, one line each, numbered in order of first reference;
// empty when no note was referenced.
std::string footnote_definitions(const NoteStore& notes);

} // namespace ostrel::convert
