/*
 * Pairs each entry of the key map with a move-only handle that takes it out again. The handle
 * gives up its registry pointer by exchange, so one registration is removed at most once however
 * often the handle is moved or cleared. Entries of one key are told apart by the address of their
 * flag.
 */
#include "runtime/cancel_registry.hpp"

#include <algorithm>
#include <utility>

namespace ostrel {

CancelRegistration::CancelRegistration(CancelRegistry* registry, std::string key, CancelFlag flag)
    : m_registry(registry), m_key(std::move(key)), m_flag(std::move(flag))
{
}

// The flag is copied, not moved, so the moved-from object can still answer is_cancel_requested()
// and stop_token(), which dereference it.
CancelRegistration::CancelRegistration(CancelRegistration&& other) noexcept
    : m_registry(std::exchange(other.m_registry, nullptr)), m_key(std::move(other.m_key)), m_flag(other.m_flag)
{
}

CancelRegistration& CancelRegistration::operator=(CancelRegistration&& other) noexcept
{
    if (this != &other) {
        // Must come first: it needs the old key and flag to find the entry being given up.
        clear();
        m_registry = std::exchange(other.m_registry, nullptr);
        m_key = std::move(other.m_key);
        m_flag = other.m_flag;
    }
    return *this;
}

CancelRegistration::~CancelRegistration()
{
    clear();
}

void CancelRegistration::clear()
{
    if (auto* registry = std::exchange(m_registry, nullptr))
        registry->clear_cancellation(m_key, m_flag);
}

CancelRegistration CancelRegistry::register_cancellation(std::string key)
{
    auto flag = std::make_shared<CancelSignal>();
    {
        std::lock_guard lock(m_mutex);
        m_flags[key].push_back(flag);
    }
    return CancelRegistration(this, std::move(key), std::move(flag));
}

void CancelRegistry::clear_cancellation(std::string_view key, const CancelFlag& flag)
{
    std::lock_guard lock(m_mutex);
    auto entry = m_flags.find(key);
    if (entry == m_flags.end())
        return;
    auto& flags = entry->second;
    // With flags A and B under one key, clearing A leaves B in place; clearing B then empties the
    // list, and the key goes too.
    flags.erase(std::remove(flags.begin(), flags.end(), flag), flags.end());
    if (flags.empty())
        m_flags.erase(entry);
}

std::size_t CancelRegistry::request_cancellation(std::string_view key)
{
    std::vector<CancelFlag> reached;
    {
        std::lock_guard lock(m_mutex);
        auto entry = m_flags.find(key);
        if (entry == m_flags.end())
            return 0;
        // The copied pointers keep each flag alive should its registration be cleared before set()
        // reaches it.
        reached = entry->second;
    }
    // Set outside the lock: setting runs the stop callbacks of the calls under way.
    for (const auto& flag : reached)
        flag->set();
    return reached.size();
}

std::size_t CancelRegistry::registration_count(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    auto entry = m_flags.find(key);
    return entry == m_flags.end() ? 0 : entry->second.size();
}

} // namespace ostrel
