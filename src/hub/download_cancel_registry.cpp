#include "hub/download_cancel_registry.hpp"

#include <map>
#include <set>
#include <string>
#include <utility>

#include "hub/download_progress.hpp"

namespace ostrel::hub {

namespace {

using Pair = std::pair<std::string, std::string>;

// Each table with its own lock; a lock is held for one operation on one table only.
struct PendingCancels {
    std::mutex mutex;
    std::set<Pair, std::less<>> pairs;
};

struct ActiveDownloads {
    std::mutex mutex;
    std::map<Pair, std::shared_ptr<WakeSignal>, std::less<>> signals;
};

PendingCancels& pending_cancels()
{
    static PendingCancels table;
    return table;
}

ActiveDownloads& active_downloads()
{
    static ActiveDownloads table;
    return table;
}

Pair key(std::string_view model_id, std::string_view quant) { return {std::string(model_id), std::string(quant)}; }

} // namespace

void WakeSignal::notify()
{
    {
        std::lock_guard lock(m_mutex);
        m_permit = true;
    }
    m_woken.notify_one();
}

bool WakeSignal::wait_for(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    if (!m_woken.wait_for(lock, timeout, [&] { return m_permit; }))
        return false;
    m_permit = false;
    return true;
}

bool WakeSignal::try_take()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_permit, false);
}

bool take_download_cancel(std::string_view model_id, std::string_view quant)
{
    auto& table = pending_cancels();
    std::lock_guard lock(table.mutex);
    return table.pairs.erase(key(model_id, quant)) > 0;
}

void request_download_cancel(std::string_view model_id, std::string_view quant)
{
    if (!is_safe_path_component(model_id) || !is_safe_path_component(quant) || model_id.size() > kMaxCancelIdBytes ||
        quant.size() > kMaxCancelIdBytes)
        return;
    {
        auto& table = pending_cancels();
        std::lock_guard lock(table.mutex);
        table.pairs.insert(key(model_id, quant));
    } // released before the other table is touched: the two locks have no order to keep
    auto& active = active_downloads();
    std::lock_guard lock(active.mutex);
    if (auto found = active.signals.find(key(model_id, quant)); found != active.signals.end())
        found->second->notify();
}

std::shared_ptr<WakeSignal> register_active_download(std::string_view model_id, std::string_view quant)
{
    auto signal = std::make_shared<WakeSignal>();
    auto& active = active_downloads();
    std::lock_guard lock(active.mutex);
    active.signals[key(model_id, quant)] = signal;
    return signal;
}

void unregister_active_download(std::string_view model_id, std::string_view quant)
{
    auto& active = active_downloads();
    std::lock_guard lock(active.mutex);
    active.signals.erase(key(model_id, quant));
}

} // namespace ostrel::hub
