#include "filesystem/scan/heal_cooldown.hpp"

namespace ostrel {

HealCooldown& HealCooldown::shared()
{
    static HealCooldown instance;
    return instance;
}

bool HealCooldown::is_cooling(const std::filesystem::path& path)
{
    const auto now = m_now();
    std::lock_guard lock(m_mutex);
    const auto found = m_written.find(path);
    return found != m_written.end() && now - found->second < kWindow;
}

void HealCooldown::record(const std::filesystem::path& path)
{
    const auto now = m_now();
    std::lock_guard lock(m_mutex);
    std::erase_if(m_written, [&](const auto& entry) { return now - entry.second >= kWindow; });
    m_written[path] = now;
}

} // namespace ostrel
