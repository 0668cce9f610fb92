#pragma once

// The text of `gesture-opens.json`: the files the user opened by a gesture, oldest first, so that
// a file opened in an earlier run becomes writable again when the page opens it again.
//
//   {
//     "version": 1,
//     "entries": [
//       {
//         "path": "/home/me/notes/a.md",
//         "at": "2025-03-14T09:26:53.589793200+00:00"
//       }
//     ]
//   }
//
// Two-space indentation, no line break at the end, an empty list written "[]".

#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

inline constexpr std::size_t kMaxGestureEntries = 500;

struct GestureEntry {
    std::string path; // the resolved path, normalised; compared by exact text
    std::string at;   // RFC 3339 UTC with "+00:00"; written, never interpreted

    bool operator==(const GestureEntry&) const = default;
};

// The entries of a registry text, in file order. Keys may come in any order and other keys are
// ignored; a missing or repeated `version` (an unsigned 32-bit number), `entries` (a list),
// `path` or `at` (texts), or a value of another type, fails the whole text.
Result<std::vector<GestureEntry>> parse_gesture_registry(std::string_view text);

// The registry text with `version` 1. Fails only for texts that are not UTF-8.
Result<std::string> serialize_gesture_registry(const std::vector<GestureEntry>& entries);

} // namespace ostrel
