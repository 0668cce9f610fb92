#pragma once

// PDFs of running text written the way three common producers write theirs, byte by byte, for the
// PDF benchmark: the same words and page layout (a heading, justified paragraphs with hyphenated
// line ends, a page number), shown as each producer shows text.
//
// - Groff: one text matrix per line (`Tm`), the line one `TJ` array of words and their spaces with
//   the justification as offsets between them; simple Type 1 fonts in the standard encoding.
// - PdfTeX: one text object per page, lines moved to by `Td`, no space characters at all (the gaps
//   between words are `TJ` offsets, with kerning offsets inside words), emphasis by a switch of
//   font within the line.
// - LibreOffice: a tagged page (every line in its own marked content), one text object per text
//   portion, glyphs as two-digit hexadecimal codes of a subset font numbered in order of first use
//   with a ToUnicode map, a fill colour per portion, and table rows with ruled cells every few
//   paragraphs.
//
// The fonts are not embedded (their widths are): poppler reads the text from the widths and the
// encodings alone, and the benchmark never draws these pages.

#include <cstddef>
#include <filesystem>

namespace ostrel::bench {

enum class PdfProducer { Groff, PdfTeX, LibreOffice };

const char* producer_name(PdfProducer producer);

void write_producer_pdf(const std::filesystem::path& path, PdfProducer producer, std::size_t pages);

} // namespace ostrel::bench
