/*
 * Passes notifications between threads through one mutex-guarded state that both ends share, so it
 * lives until the last of them is gone. Sending ends count themselves in and out, and the
 * receiving end marks the state closed when destroyed.
 */
#include "filesystem/watch/notification_channel.hpp"

namespace ostrel {

NotificationSender::NotificationSender(std::shared_ptr<detail::NotificationChannelState> state)
    : m_state(std::move(state))
{
    std::lock_guard lock(m_state->mutex);
    ++m_state->senders;
}

// Delegating to the constructor above counts the copy as well. With no move constructor declared,
// moving a sender copies it too.
NotificationSender::NotificationSender(const NotificationSender& other) : NotificationSender(other.m_state) {}

NotificationSender::~NotificationSender()
{
    std::lock_guard lock(m_state->mutex);
    --m_state->senders;
}

Result<void> NotificationSender::send(WatchNotification notification) const
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->receiver_open)
        return fail("sending on a closed channel");
    m_state->queue.push_back(std::move(notification));
    return ok();
}

NotificationReceiver::NotificationReceiver() : m_state(std::make_shared<detail::NotificationChannelState>()) {}

NotificationReceiver::~NotificationReceiver()
{
    std::lock_guard lock(m_state->mutex);
    m_state->receiver_open = false;
    // Nobody can take these any more, and remaining senders may keep the state alive for long.
    m_state->queue.clear();
}

NotificationSender NotificationReceiver::make_sender() const { return NotificationSender(m_state); }

NotificationReceiver::Status NotificationReceiver::try_receive(std::optional<WatchNotification>& out)
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->queue.empty()) {
        out = std::move(m_state->queue.front());
        m_state->queue.pop_front();
        return Status::Received;
    }
    return m_state->senders == 0 ? Status::Disconnected : Status::Empty;
}

} // namespace ostrel
