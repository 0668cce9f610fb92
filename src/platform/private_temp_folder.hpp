#pragma once

// The folder of this user's short-lived files that other local users must neither read nor plant
// files in (the instance sockets, the export's pictures and fonts): "ostrel" in $XDG_RUNTIME_DIR
// or, when the session has no usable runtime folder, "ostrel-<uid>" in the temporary folder
// ($TMPDIR, else /tmp). The folder is made 0700; one that exists must be a real folder (not a
// link), owned by this user, with no access for group or others, or it is not used.

#include <filesystem>

#include "util/result.hpp"

namespace ostrel::platform {

// The folder, made or checked as described above; an error says why it is unsafe.
Result<std::filesystem::path> private_temp_folder();

} // namespace ostrel::platform
