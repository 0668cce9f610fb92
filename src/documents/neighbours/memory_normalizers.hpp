#pragma once

// The normalisers of the document memory block's fields, as the prompt subsystem defines them.
// Kept here until that subsystem exists; the classification reply of the document details uses
// them.

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::documents {

// Trimmed, lower-cased, each space turned into "_"; nothing when empty, longer than 32
// characters, or holding a character other than a Unicode letter or digit, "-" or "_".
std::optional<std::string> normalize_document_type(std::string_view text);

// Trimmed; two or three ASCII letters give them lower-cased; two or three ASCII letters, the
// first "-" or "_", then two to four ASCII letters or digits give the letters lower-cased, "-"
// and the rest unchanged; anything else gives nothing.
std::optional<std::string> normalize_language_code(std::string_view text);

} // namespace ostrel::documents
