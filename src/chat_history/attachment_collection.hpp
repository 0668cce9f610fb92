#pragma once

// Removal of stored pictures that no message names any more. Which ids are in use is read from the
// `attachments` column of every stored message at each collection; a picture is only removed once
// its file has gone unmodified for a while (a minute when the page names it, a week in a sweep), so
// a picture saved for a message that is not stored yet survives.

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "util/result.hpp"

namespace ostrel {
class App;
class Database;
} // namespace ostrel

namespace ostrel::chat_history {

inline constexpr std::chrono::seconds kCandidateMinimumAge{60};
inline constexpr std::chrono::seconds kSweepMinimumAge{7 * 24 * 60 * 60};

// Every id that a stored message names: each element of an `attachments` array that is an object
// with a text `id` (no `mime` needed). Values that are not text or not a JSON array are passed
// over. Holds the database lock for the statement and all its rows; fails with SQLite's message
// when preparing or stepping fails, so the set is never given back incomplete.
Result<std::unordered_set<std::string>> list_referenced_attachment_ids(Database& db);

// Removes unreferenced pictures and gives the number of files removed.
// - `ids` not empty: for each id in order, each of its files (one per allowed type) that is at
//   least a minute old. An id that is not 64 lowercase hexadecimal digits refuses the whole call
//   with "Invalid attachment id" before anything is created or removed.
// - `ids` empty: a sweep of the folder, removing each file whose name without its last extension
//   is an id and which is at least a week old ("Attachment sweep failed: <system error>" when the
//   folder cannot be listed). Leftover temporary files never qualify.
// Fails before removing anything with the folder's errors, or "Attachment GC query failed: <SQLite's
// message>" when the referenced ids cannot be read. A file modified in the future is kept; a file
// whose time cannot be read or that cannot be removed is left in place without an error.
Result<std::uint32_t> collect_chat_attachments(const App& app, Database& db, const std::vector<std::string>& ids);

} // namespace ostrel::chat_history
