#pragma once

// The unbounded channel from a watcher backend's thread to the folder watcher: sending never
// waits, so the backend's thread is never held up by the consumer. The channel knows when every
// sending end is gone (the backend stopped) and when the receiving end is gone (the watcher was
// dropped), so each side can tell the other's absence.

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "filesystem/watch/watch_notification.hpp"
#include "util/result.hpp"

namespace ostrel {

namespace detail {
struct NotificationChannelState {
    std::mutex mutex;
    std::deque<WatchNotification> queue;
    int senders = 0;
    bool receiver_open = true;
};
} // namespace detail

// A sending end; copies are further sending ends.
class NotificationSender {
public:
    explicit NotificationSender(std::shared_ptr<detail::NotificationChannelState> state);
    NotificationSender(const NotificationSender& other);
    NotificationSender& operator=(const NotificationSender&) = delete;
    ~NotificationSender();

    // Queues `notification`. Fails with "sending on a closed channel" once the receiving end is
    // gone; the notification is then dropped.
    Result<void> send(WatchNotification notification) const;

private:
    std::shared_ptr<detail::NotificationChannelState> m_state;
};

class NotificationReceiver {
public:
    NotificationReceiver();
    NotificationReceiver(const NotificationReceiver&) = delete;
    NotificationReceiver& operator=(const NotificationReceiver&) = delete;
    ~NotificationReceiver();

    // A new sending end of this channel.
    NotificationSender make_sender() const;

    enum class Status { Received, Empty, Disconnected };
    // Takes the oldest queued notification without waiting. Disconnected only once the queue is
    // empty and every sending end is gone.
    Status try_receive(std::optional<WatchNotification>& out);

private:
    std::shared_ptr<detail::NotificationChannelState> m_state;
};

} // namespace ostrel
