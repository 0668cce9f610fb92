#pragma once

// How many conversions run at once. Each runs in a child of its own that may take up to its
// address-space limit (2 GiB), and sixteen children converting one large PDF at once took 12 GB;
// so at most as many run as the machine carries: no more than its processors, and no more than
// fit in half its physical memory at the limit each (never fewer than one). The others wait for a
// slot in the order they came, each until the deadline its caller gives: one still waiting then
// gives up, and one whose caller went away stops waiting at once.
//
// Lifecycle: a slot is taken before a conversion's child is given its file and given back when the
// child has been reaped (the Slot's destructor). close() (the program is ending) wakes every waiter
// and refuses new ones.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stop_token>

namespace ostrel::convert {

// The conversions a machine of `processors` and `physical_bytes` carries at `per_conversion`
// bytes each: the smaller of the processors and half the memory divided by `per_conversion`, at
// least one.
std::size_t conversions_the_machine_carries(std::size_t processors, std::uint64_t physical_bytes,
                                            std::uint64_t per_conversion);

class ConversionSlots {
public:
    explicit ConversionSlots(std::size_t capacity);
    ConversionSlots(const ConversionSlots&) = delete;
    ConversionSlots& operator=(const ConversionSlots&) = delete;

    // A slot taken; given back when it goes. Movable.
    class Slot {
    public:
        Slot() = default;
        explicit Slot(ConversionSlots* slots) : m_slots(slots) {}
        Slot(Slot&& other) noexcept : m_slots(other.m_slots) { other.m_slots = nullptr; }
        Slot& operator=(Slot&& other) noexcept;
        ~Slot();

    private:
        ConversionSlots* m_slots = nullptr;
    };

    enum class WaitEnd { Taken, TimedOut, Stopped, Closing };

    // Waits, after those that came before, for a free slot, until `deadline` or a stop of `stop`.
    WaitEnd take(std::chrono::steady_clock::time_point deadline, const std::stop_token& stop, Slot& slot);
    // Takes a slot when one is free and nobody waits for one: whether it did.
    bool try_take(Slot& slot);

    void close();
    std::size_t capacity() const { return m_capacity; }
    // How many wait for a slot now.
    std::size_t waiting() const;
    // How many slots are taken now.
    std::size_t running() const;

private:
    void give_back();

    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::size_t m_in_use = 0;
    std::uint64_t m_next_ticket = 0;
    std::deque<std::uint64_t> m_waiting; // the tickets of those waiting, in the order they came
    bool m_closing = false;
};

// The program's slots, sized for this machine (its processors this process may use, its physical
// memory) at the children's address-space limit.
ConversionSlots& machine_conversion_slots();

// Closes the program's slots, now or as soon as they are made (the program is ending).
void close_machine_conversion_slots();

} // namespace ostrel::convert
