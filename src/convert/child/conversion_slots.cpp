/*
 * Hands out a bounded number of conversion slots in order of arrival, and keeps one such pool for
 * the whole process. A caller of take() queues a ticket and goes ahead once it is at the front and
 * a slot is free; the Slot it receives gives its place back when destroyed, which wakes the queue.
 * One mutex per pool guards the count, the queue and the closing flag. The process's pool is sized
 * when first asked for.
 */
#include "convert/child/conversion_slots.hpp"

#include <sched.h>

#include <algorithm>
#include <thread>

#include "convert/child/child_conversion.hpp"
#include "platform/system_memory.hpp"
#include "util/log.hpp"

namespace ostrel::convert {

namespace {

// Counts the processors in the affinity mask; if that cannot be read, hardware_concurrency()
// stands in, raised to 1 since it may answer 0.
std::size_t usable_processors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

std::size_t conversions_the_machine_carries(std::size_t processors, std::uint64_t physical_bytes,
                                            std::uint64_t per_conversion)
{
    // With 8 processors, 16 GiB and 2 GiB per conversion, half the memory carries 4, so 4 is the
    // answer; with 2 GiB in all this gives 0, which the next line raises to 1.
    const std::uint64_t by_memory = per_conversion == 0 ? processors : (physical_bytes / 2) / per_conversion;
    return std::max<std::size_t>(1, std::min<std::uint64_t>(processors, by_memory));
}

ConversionSlots::ConversionSlots(std::size_t capacity) : m_capacity(std::max<std::size_t>(1, capacity)) {}

ConversionSlots::Slot& ConversionSlots::Slot::operator=(Slot&& other) noexcept
{
    if (this != &other) {
        if (m_slots)
            m_slots->give_back();
        m_slots = other.m_slots;
        other.m_slots = nullptr;
    }
    return *this;
}

ConversionSlots::Slot::~Slot()
{
    if (m_slots)
        m_slots->give_back();
}

ConversionSlots::WaitEnd ConversionSlots::take(std::chrono::steady_clock::time_point deadline,
                                               const std::stop_token& stop, Slot& slot)
{
    std::unique_lock lock(m_mutex);
    if (m_closing)
        return WaitEnd::Closing;
    const std::uint64_t ticket = m_next_ticket++;
    m_waiting.push_back(ticket);
    // The wait returns the condition's last value, so a turn that has come by the deadline or the
    // stop is still taken.
    const bool turn = m_wake.wait_until(lock, stop, deadline, [&] {
        return m_closing || (m_in_use < m_capacity && m_waiting.front() == ticket);
    });
    // The ticket goes however the wait ended: left at the front, it would block everyone behind
    // it.
    m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), ticket));
    // The next in line may be free to go now (this one's place is gone, or it gave up).
    m_wake.notify_all();
    if (m_closing)
        return WaitEnd::Closing;
    if (!turn)
        return stop.stop_requested() ? WaitEnd::Stopped : WaitEnd::TimedOut;
    ++m_in_use;
    slot = Slot(this);
    return WaitEnd::Taken;
}

bool ConversionSlots::try_take(Slot& slot)
{
    std::lock_guard lock(m_mutex);
    // A free slot is refused while anyone queues, so this call cannot overtake a waiter.
    if (m_closing || m_in_use >= m_capacity || !m_waiting.empty())
        return false;
    ++m_in_use;
    slot = Slot(this);
    return true;
}

void ConversionSlots::give_back()
{
    {
        std::lock_guard lock(m_mutex);
        --m_in_use;
    }
    // Wakes all, since only the front ticket may go and a single wake could reach another waiter.
    m_wake.notify_all();
}

std::size_t ConversionSlots::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting.size();
}

std::size_t ConversionSlots::running() const
{
    std::lock_guard lock(m_mutex);
    return m_in_use;
}

// Slots already taken stay valid and are given back as usual.
void ConversionSlots::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
}

namespace {

struct MachineSlots {
    std::mutex mutex;
    ConversionSlots* slots = nullptr; // made at the first conversion; leaked, as one may end after the statics
    bool closed = false;
};
MachineSlots& machine_slots()
{
    static auto* instance = new MachineSlots();
    return *instance;
}

} // namespace

ConversionSlots& machine_conversion_slots()
{
    MachineSlots& machine = machine_slots();
    std::lock_guard lock(machine.mutex);
    if (!machine.slots) {
        const auto memory = platform::read_system_memory();
        // Without the memory's figure, the processors alone bound the conversions.
        const std::uint64_t physical = memory ? memory->total_bytes : UINT64_MAX;
        const std::size_t capacity = conversions_the_machine_carries(usable_processors(), physical, kConversionAddressSpace);
        log::get("ostrel_lib::commands::convert")->debug("conversions: at most {} at once", capacity);
        machine.slots = new ConversionSlots(capacity);
        // A close that came before the pool existed takes effect here, so its first take() answers
        // Closing.
        if (machine.closed)
            machine.slots->close();
    }
    return *machine.slots;
}

void close_machine_conversion_slots()
{
    MachineSlots& machine = machine_slots();
    std::lock_guard lock(machine.mutex);
    machine.closed = true;
    if (machine.slots)
        machine.slots->close();
}

} // namespace ostrel::convert
