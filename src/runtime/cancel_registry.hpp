#pragma once

// The one shared service through which the user stops a long AI operation while it runs: a
// process-wide map from a key (a document id for a chat turn, an execution id for a recipe batch
// run) to the cancel flags of the operations running under that key. The registry knows nothing
// of what the keys mean; keys compare byte for byte.
//
// Lifecycle of one registration: register_cancellation gives the operation a flag of its own
// (not set) and an entry under its key; request_cancellation sets the flag of every registration
// of the key; the operation reads its flag between its steps, hands the flag's stop token to every
// model call it makes (a set flag ends the call's HTTP transfer at once, so a Stop does not wait
// for the answer), and, when it ends, clears exactly its own registration (the
// CancelRegistration's destructor does so on every path).
//
// Every registration has its own flag, so two operations of one key do not interfere: a second
// registration never resets a cancel the first one received, one request reaches both, and the
// first to end leaves the other reachable. (A shared flag per key would let one turn of a
// document re-arm or disarm Stop for another turn of the same document while the user was told
// the cancel went through.)
//
// A flag outlives its entry: it is shared between the entry and the operation, and an operation
// may go on reading it after its registration was cleared.
//
// Concurrency: one mutex guards the map and is held for one map operation only, never with
// another lock; flags are read and set without it. Setting a flag runs the stop callbacks of the
// calls waiting on it (each wakes its transfer) on the thread that sets it; they are short and
// take no lock of the registry. Any thread may call any operation.

#include <cstddef>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ostrel {

// One operation's cancel flag: set once, never reset, and readable as a stop token for the calls
// the operation makes.
class CancelSignal {
public:
    bool is_set() const noexcept { return m_source.stop_requested(); }
    void set() noexcept { m_source.request_stop(); }
    std::stop_token token() const noexcept { return m_source.get_token(); }

private:
    std::stop_source m_source;
};

using CancelFlag = std::shared_ptr<CancelSignal>;

class CancelRegistry;

// One operation's registration: its flag, cleared from the registry when this object goes (or
// by clear()). Movable, not copyable.
class CancelRegistration {
public:
    CancelRegistration(CancelRegistration&& other) noexcept;
    CancelRegistration& operator=(CancelRegistration&& other) noexcept;
    CancelRegistration(const CancelRegistration&) = delete;
    CancelRegistration& operator=(const CancelRegistration&) = delete;
    ~CancelRegistration();

    // The operation's own flag; it stays readable after clear().
    const CancelFlag& flag() const { return m_flag; }
    bool is_cancel_requested() const { return m_flag->is_set(); }
    std::stop_token stop_token() const { return m_flag->token(); }
    const std::string& key() const { return m_key; }

    // Removes this registration from the registry (at most once); other registrations of the key
    // stay.
    void clear();

private:
    friend class CancelRegistry;
    CancelRegistration(CancelRegistry* registry, std::string key, CancelFlag flag);

    CancelRegistry* m_registry = nullptr; // null once cleared
    std::string m_key;
    CancelFlag m_flag;
};

class CancelRegistry {
public:
    CancelRegistry() = default;
    CancelRegistry(const CancelRegistry&) = delete;
    CancelRegistry& operator=(const CancelRegistry&) = delete;

    // Adds a registration with a new flag (not set) under `key`, beside any the key already has.
    // The registry must outlive the registration.
    CancelRegistration register_cancellation(std::string key);

    // Removes the registration holding `flag` under `key`; the key's other registrations stay.
    // Nothing happens when there is none.
    void clear_cancellation(std::string_view key, const CancelFlag& flag);

    // Sets the flag of every registration under `key` and gives how many there were (0 when the
    // key has none: nothing happens, and no entry is made).
    std::size_t request_cancellation(std::string_view key);

    // How many registrations `key` has now.
    std::size_t registration_count(std::string_view key) const;

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::vector<CancelFlag>, KeyHash, std::equal_to<>> m_flags;
};

} // namespace ostrel
