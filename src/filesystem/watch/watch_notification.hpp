#pragma once

// What a directory-tree watcher reports: an event (a kind and the paths it concerns) or an
// error. The kinds are those of file-system notifications in general, so the same coalescing
// serves any backend: a rename may come as one event with the old and the new path or as two
// one-path events, and a content change may come as a modification of unspecified kind.

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace ostrel {

enum class WatchEventKind {
    Any,
    Access,
    CreateAny,
    CreateFile,
    CreateFolder,
    CreateOther,
    ModifyAny, // a modification of unspecified kind
    ModifyData,
    ModifyMetadata,
    ModifyName, // a rename: old and new path, or one of them
    ModifyOther,
    RemoveAny,
    RemoveFile,
    RemoveFolder,
    RemoveOther,
    Other,
};

struct WatchEvent {
    WatchEventKind kind = WatchEventKind::Any;
    std::vector<std::filesystem::path> paths;

    bool operator==(const WatchEvent&) const = default;
};

struct WatchError {
    std::string message;
    bool events_lost = false; // changes happened that no event reports (the queue overflowed)

    bool operator==(const WatchError&) const = default;
};

using WatchNotification = std::variant<WatchEvent, WatchError>;

} // namespace ostrel
