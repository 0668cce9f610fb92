#pragma once

// The checks every new file of this feature passes before it is written: the output folder, the
// file name and its character rule, and the size limits.
//
// The character rule keeps the names that any common file system takes, so a document made here
// can be copied to another system: the reserved device names of Windows stay refused as a text
// rule.

#include <cstddef>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::placeholders {

inline constexpr std::size_t kMaxSourceBytes = 10'485'760;  // a source to fill
inline constexpr std::size_t kMaxFilledBytes = 67'108'864;  // a filled document, or an output file
inline constexpr std::size_t kInlineTextBytes = 500'000;    // longer texts go to the blocking pool
inline constexpr std::size_t kMaxFileNameBytes = 255;

inline constexpr std::string_view kSourceTooLarge = "The document is too large to fill.";
inline constexpr std::string_view kFilledTooLarge = "The filled document is too large to save.";
// A text filled for the page (a preview, or a text to export) is bounded like a filled document.
inline constexpr std::string_view kFilledTextTooLarge = "The filled text would be larger than 64 MiB.";

// Unicode white space removed at both ends.
std::string_view trimmed(std::string_view text);

// The folder text exactly as sent when it is a full path (here: it begins with "/") of an
// existing folder (links followed); otherwise "Output folder is empty", "Output folder is not a
// full path", "Output folder does not exist" or "Output path is not a folder", in this order.
// Only the emptiness test trims.
Result<std::string> validate_output_folder(std::string_view folder);

// The trimmed name, or "File name is empty", "File name contains a path separator", "Invalid
// file name", "The file name has a character a file name can't have." or "The file name is too
// long." (256 bytes or more), in this order.
Result<std::string> validate_output_file_name(std::string_view name);

// True when the name has none of the characters " * / : < > ? \ |, no control character
// (U+0000–U+001F, U+007F–U+009F) and no bidirectional formatting character (U+202A–U+202E,
// U+2066–U+2069); does not end with a space or "."; and its part before the first ".", trimmed
// and lower-cased, is none of con, prn, aux, nul, com0–com9, lpt0–lpt9. A name that is not
// valid UTF-8 is not usable.
bool is_usable_file_name(std::string_view name);

} // namespace ostrel::placeholders
