#pragma once

// Where the document index holds an id, seen from one file.

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {

class Connection;
class Database;

struct IdLocation {
    enum class Kind {
        Unclaimed, // no row has the id, or its row names this very path (or no path)
        StaleRow,  // the id's row names another path, and nothing can be found there
        LiveFile,  // the id's row names another path that exists: `live_path`
    };
    Kind kind = Kind::Unclaimed;
    std::string live_path;

    bool operator==(const IdLocation&) const = default;
};

// Looks the id up on a connection whose `Database` lock the caller holds (inside or outside a
// transaction). `path` is the file's normalised path text, compared byte for byte. The row's
// path counts as existing when its metadata can be read (links followed). Fails with SQLite's
// message.
Result<IdLocation> find_live_path_for_id(Connection& connection, std::string_view id, std::string_view path);

// The same, taking the lock for its duration.
Result<IdLocation> find_indexed_path(Database& database, std::string_view id, std::string_view path);

} // namespace ostrel
