#pragma once

// The event "fs:changes": a JSON array with one `FileChange` object per change of a batch, in
// batch order. Each object has the keys, in alphabetical order, `change_type` ("created",
// "modified", "deleted" or "moved"), `document_id` (only when known: the index id of the change's
// path, its old path for a move, before the batch), `from` (only for a move: the old path) and
// `path` (for a move the new path). Paths are normalised text; absent keys are left out.

#include <span>

#include <nlohmann/json.hpp>

#include "filesystem/watch/settled_change.hpp"

namespace ostrel {

inline constexpr const char* kFsChangesEvent = "fs:changes";

nlohmann::ordered_json build_file_change_payload(std::span<const SettledChange> batch);

} // namespace ostrel
