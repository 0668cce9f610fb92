/*
 * Hands idle multi handles out and takes them back under one mutex, moving ownership each time.
 */
#include "net/connection_pool.hpp"

#include <algorithm>

namespace ostrel::net {

MultiHandle ConnectionPool::take(const std::string& authority)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_idle.begin(), m_idle.end(), [&](const auto& entry) { return entry.first == authority; });
    if (found == m_idle.end())
        return nullptr;
    MultiHandle multi = std::move(found->second);
    m_idle.erase(found);
    return multi;
}

void ConnectionPool::give_back(const std::string& authority, MultiHandle multi)
{
    std::lock_guard lock(m_mutex);
    // Erasing before appending moves a reused address to the back, so the front stays the oldest.
    // A ninth address therefore pushes out the front one.
    std::erase_if(m_idle, [&](const auto& entry) { return entry.first == authority; });
    m_idle.emplace_back(authority, std::move(multi));
    if (m_idle.size() > kMaxAddresses)
        m_idle.erase(m_idle.begin());
}

} // namespace ostrel::net
