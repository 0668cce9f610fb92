/*
 * Gets a conversion its slot and words the refusal when none comes. A free slot is taken at once
 * and neither callback of the watch runs. Otherwise the watch first hears how many are running,
 * and the call blocks until a slot, the deadline, a stop or the closing program ends the wait.
 */
#include "convert/import/conversion_turn.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "convert/import/import_commands.hpp"

namespace ostrel::convert {

std::string turn_not_come(std::size_t running, std::chrono::milliseconds wait_limit)
{
    // The cast drops the fraction: 300'000 ms reads as 300 s, 1'999 ms as 1 s.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait_limit).count();
    if (running == 1)
        return fmt::format("1 other conversion is running; this one did not start within {} s", seconds);
    return fmt::format("{} other conversions are running; this one did not start within {} s", running, seconds);
}

Result<ConversionSlots::Slot> wait_for_turn(const ConversionChild& child, std::chrono::milliseconds wait_limit,
                                            const std::stop_token& stop, const ConversionQueueWatch& watch)
{
    ConversionSlots& slots = child.slots ? *child.slots : machine_conversion_slots();
    ConversionSlots::Slot slot;
    if (slots.try_take(slot))
        return slot;
    if (watch.waiting)
        watch.waiting(slots.running());
    switch (slots.take(std::chrono::steady_clock::now() + wait_limit, stop, slot)) {
    case ConversionSlots::WaitEnd::TimedOut:
        // The count is read after the wait has ended, when the others may just have finished; the
        // floor of 1 keeps the sentence from naming 0 conversions.
        return fail(turn_not_come(std::max<std::size_t>(slots.running(), 1), wait_limit));
    case ConversionSlots::WaitEnd::Stopped:
        return fail(kConversionCancelled);
    case ConversionSlots::WaitEnd::Closing:
        return fail("Conversion task failed: the program is closing");
    case ConversionSlots::WaitEnd::Taken:
        break;
    }
    if (watch.started)
        watch.started();
    return slot;
}

} // namespace ostrel::convert
