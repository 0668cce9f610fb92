#pragma once

// The session-restore marker: the file `restore-pending` (content "1") in the application data
// folder, present only while the page reopens the last run's document. The page asks at its start
// whether a restore was interrupted (then it skips reopening), sets the marker before reopening and
// clears it once the document has been open a while; a normal exit clears it too. So only a run
// that crashed or was killed during a restore leaves it behind, and the next start skips the
// document that may have caused it, once.
//
// States: absent (normal) -> present (set_restore_marker) -> absent (clear_restore_marker, a
// check_and_clear_restore_marker, or the program's exit). Only the main thread touches the file.
// No operation fails towards its caller: failures are logged as warnings (target
// "ostrel_lib::commands::session_restore") and the file stays as the failed step left it.

#include <filesystem>

namespace ostrel {

inline constexpr const char* kRestoreMarkerName = "restore-pending";

// Removes the marker of `app_data_dir`. A missing marker is no failure and logs nothing; any other
// failure logs "Could not remove the restore marker: <error>".
void clear_restore_marker(const std::filesystem::path& app_data_dir);

// Clears an old marker, then creates a new one holding "1", flushed to the disk before it is
// closed. The creation fails when a file of that name still exists; a failure to create, write or
// flush logs "Could not write the restore marker: <error>".
void set_restore_marker(const std::filesystem::path& app_data_dir);

// True when an entry of any kind exists at the marker's path (an error reading it counts as
// absent); the marker is cleared in every case.
bool check_and_clear_restore_marker(const std::filesystem::path& app_data_dir);

} // namespace ostrel
