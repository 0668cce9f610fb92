#pragma once

// The recipes of the registry by id, behind a reader-writer lock. The registry and the chain
// resolution each hold a handle to the one map and use it only through read() and write(), which
// hold the lock for the call alone; nobody keeps a reference into the map.
//
// A writer that fails abnormally (an exception unwinding it) while holding the lock leaves the
// map unusable for good: every later call fails with "Failed to acquire read lock" or "Failed to
// acquire write lock" and changes nothing, since the map may be half changed.

#include <exception>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "ostrels/ostrel.hpp"
#include "util/result.hpp"

namespace ostrel {

class RecipeMap {
public:
    using Map = std::unordered_map<std::string, Ostrel>;

    // `read(const Map&)` under the read lock; its value, or the lock's error.
    template <class Read>
    auto read(Read&& read) const -> Result<std::invoke_result_t<Read&, const Map&>>
    {
        std::shared_lock lock(m_mutex);
        if (m_poisoned)
            return fail("Failed to acquire read lock");
        if constexpr (std::is_void_v<std::invoke_result_t<Read&, const Map&>>) {
            read(m_map);
            return ok();
        } else {
            return read(m_map);
        }
    }

    // `write(Map&)` under the write lock; its value, or the lock's error.
    template <class Write>
    auto write(Write&& write) -> Result<std::invoke_result_t<Write&, Map&>>
    {
        std::unique_lock lock(m_mutex);
        if (m_poisoned)
            return fail("Failed to acquire write lock");
        PoisonOnUnwind guard{m_poisoned};
        if constexpr (std::is_void_v<std::invoke_result_t<Write&, Map&>>) {
            write(m_map);
            return ok();
        } else {
            return write(m_map);
        }
    }

private:
    struct PoisonOnUnwind {
        bool& poisoned;
        int exceptions = std::uncaught_exceptions();
        ~PoisonOnUnwind()
        {
            if (std::uncaught_exceptions() > exceptions)
                poisoned = true;
        }
    };

    mutable std::shared_mutex m_mutex;
    Map m_map;
    bool m_poisoned = false; // under m_mutex
};

} // namespace ostrel
