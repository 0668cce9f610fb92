#pragma once

// The normalisers of the memory block's type, tone and language values, for what a model or a
// user writes there ("Meeting Notes" -> "meeting_notes", "en_US" -> "en-US").

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::document_memory {

// Document types and tones: trimmed, fully lower-cased, each ASCII space turned into "_";
// nothing when empty, longer than 32 characters, or holding a character other than a letter or
// digit (Unicode alphabetic or numeric), "-" or "_".
std::optional<std::string> normalize_document_type(std::string_view text);

// Trimmed; two or three ASCII letters give them lower-cased; two or three ASCII letters, the
// first "-" or "_", then two to four ASCII letters or digits give the letters lower-cased, "-"
// and the rest unchanged; anything else gives nothing.
std::optional<std::string> normalize_language_code(std::string_view text);

} // namespace ostrel::document_memory
