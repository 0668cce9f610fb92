#pragma once

// A conversion's turn among the others. It waits for a free slot (conversion_slots.hpp) within a
// bound of its own, apart from its time limit, which starts only when its turn does: an import
// that waited in line behind slow ones is never told that its own file took too long, and one that
// waited too long is told that, with the number of conversions that were running. Whoever asked is
// told when a conversion must wait, and when its turn came after all.

#include <chrono>
#include <cstddef>
#include <functional>
#include <stop_token>

#include "convert/child/child_conversion.hpp"
#include "convert/child/conversion_slots.hpp"
#include "util/result.hpp"

namespace ostrel::convert {

// How long a conversion waits for its turn behind the others.
inline constexpr std::chrono::milliseconds kConversionWaitLimit{300'000};

// Told, when a conversion cannot start at once, how many are running; and told when its turn came.
struct ConversionQueueWatch {
    std::function<void(std::size_t running)> waiting;
    std::function<void()> started;
};

// Waits for a slot of `child`'s conversions (its own slots, or the machine's) within `wait_limit`:
// the slot, which the conversion's child runs in (run_in_conversion_child), or "<n> other
// conversion(s) ... running; this one did not start within <s> s", "Conversion cancelled" (a stop
// of `stop`) or "Conversion task failed: the program is closing".
Result<ConversionSlots::Slot> wait_for_turn(const ConversionChild& child, std::chrono::milliseconds wait_limit,
                                            const std::stop_token& stop, const ConversionQueueWatch& watch);

// The refusal of a conversion that waited `wait_limit` for its turn behind `running` others.
std::string turn_not_come(std::size_t running, std::chrono::milliseconds wait_limit);

} // namespace ostrel::convert
