#pragma once

// The database's memory given back once a burst of writes has settled: a first start that indexes
// thousands of notes leaves the connection's page cache full and its memory map resident, and most
// of the program's code mapped (util/mapped_code.hpp), which a process at rest does not need.

#include <memory>

namespace ostrel {

class App;
class Database;

// Every second on a worker: when the connection changed rows since the last look and then
// stayed still for a whole interval, it releases its memory (Database::release_memory) and the
// mapped code pages once.
void start_database_rest(App& app, std::shared_ptr<Database> database);

} // namespace ostrel
