/*
 * Polls the connection's change counter on the runtime and frees memory once a burst of writes has
 * ended. One shared watch carries the result of each look to the next.
 */
#include "app/database_rest.hpp"

#include <chrono>
#include <cstdint>

#include "database/database.hpp"
#include "shell/app.hpp"
#include "util/mapped_code.hpp"

namespace ostrel {

namespace {

constexpr std::chrono::milliseconds kRestInterval{1000};

struct RestWatch {
    std::int64_t seen_changes = 0;
    bool changed = false;
};

} // namespace

void start_database_rest(App& app, std::shared_ptr<Database> database)
{
    if (!database)
        return;
    auto watch = std::make_shared<RestWatch>();
    // Counting starts from the present total, so rows changed before this call cause no release.
    watch->seen_changes = database->total_changes();
    app.runtime().every(kRestInterval, kRestInterval, [database, watch] {
        const std::int64_t changes = database->total_changes();
        // With 10 seen, looks that find 50, 50 and 50 note the change, release once, then do
        // nothing.
        if (changes != watch->seen_changes) {
            watch->seen_changes = changes;
            watch->changed = true;
            return;
        }
        if (watch->changed) {
            watch->changed = false;
            database->release_memory();
            // The burst's code pages too: most of the program's code is mapped after one.
            release_mapped_code();
        }
    });
}

} // namespace ostrel
