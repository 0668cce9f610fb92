#pragma once

// Which line-end hyphens of a PDF are real. A hyphen at the end of a line is most often one the
// typesetter added to break a word, and it goes when the lines are joined; but a compound such
// as "tipping-bucket" broken after its own hyphen would lose it. The document itself tells them
// apart: when the hyphenated form occurs elsewhere in it and the joined form does not, the hyphen
// is the compound's and stays.

#include <vector>

#include "convert/pdf/pdf_page_lines.hpp"

namespace ostrel::convert {

// Sets `keeps_hyphen` on the lines of every page whose line-end hyphen is a compound's (the next
// line of the same page gives the word's second part). Words are compared without the
// punctuation around them and without regard to ASCII case.
void mark_kept_hyphens(std::vector<PdfPageLayout>& pages);

} // namespace ostrel::convert
