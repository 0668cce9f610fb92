#pragma once

// Which line-end hyphens of a PDF are real. A hyphen at the end of a line may be one the
// typesetter added to break a word ("exam-" / "ple"), which goes when the lines are joined, or a
// compound's own ("tipping-" / "bucket"), which stays. The word is joined only where the joined
// form is attested: the document writes it elsewhere (and not only with the hyphen), or, when it
// does neither, a spelling dictionary of the document's language knows the joined word. Otherwise
// the hyphen stays: a compound written once keeps its hyphen, and no word is made up. A soft
// hyphen is only ever a break and always goes.

#include <vector>

#include "convert/pdf/pdf_page_lines.hpp"

namespace ostrel::convert {

// Sets `keeps_hyphen` on the lines of every page whose line-end hyphen stays (the next line of the
// same page gives the word's second part). Words are compared with the document's without the
// punctuation around them and without regard to ASCII case.
void mark_kept_hyphens(std::vector<PdfPageLayout>& pages);

} // namespace ostrel::convert
