#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The draft snapshot commands: draft_snapshot_upsert, draft_snapshot_list,
// draft_snapshot_mark_closed, draft_snapshot_delete.
void bind_draft_snapshots_commands(CommandHandlers& handlers);

} // namespace ostrel
