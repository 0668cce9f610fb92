#pragma once

// The rule for a document id that the page proposes (as a rule one it was given by the peek). It
// is looser than the form of minted ids ("doc_" and 12 hexadecimal digits), so ids that users
// typed into a front matter by hand ("Note-7", "a.b_c", "Σημείωση") can be committed too.

#include <string_view>

namespace ostrel::document_files {

// True when `candidate` is 1 to 64 Unicode scalar values long, does not begin with "-", holds at
// least one alphanumeric character (Unicode Alphabetic, or a number of the categories Nd, Nl,
// No), and every character is alphanumeric or one of "-", "." and "_". Text that is not valid
// UTF-8 is refused.
bool validate_candidate_id(std::string_view candidate);

} // namespace ostrel::document_files
