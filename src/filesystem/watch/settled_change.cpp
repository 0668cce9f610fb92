/*
 * Gives each change type its fixed lower-case name; a value outside the enumeration falls through
 * to "modified".
 */
#include "filesystem/watch/settled_change.hpp"

namespace ostrel {

std::string_view change_type_name(FileChangeType type)
{
    switch (type) {
    case FileChangeType::Created:
        return "created";
    case FileChangeType::Modified:
        return "modified";
    case FileChangeType::Deleted:
        return "deleted";
    case FileChangeType::Moved:
        return "moved";
    }
    return "modified";
}

} // namespace ostrel
