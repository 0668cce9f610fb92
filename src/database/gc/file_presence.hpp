#pragma once

#include <string>

namespace ostrel {

// True only when `path` certainly names nothing any more: the system answers that it does not
// exist (ENOENT, or ENOTDIR for a component that is a file) while its parent folder is there.
// A path that cannot be examined (no permission, an I/O error) or whose parent folder is missing
// as well (an unmounted disk, a disconnected share) is not taken for deleted. Symbolic links are
// not followed: a dangling link still exists.
bool is_deleted_file(const std::string& path);

} // namespace ostrel
