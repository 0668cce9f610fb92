/*
 * Holds two queues that live as long as the process, each reached through a function that returns
 * its static object. Pushes append under the queue's lock, and a take moves the whole content out
 * under the same lock, so an entry is handed out once. Taking links without asking for the count
 * still resets it.
 */
#include "app/pending_opens.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

namespace ostrel {

namespace {

template <class Entry>
struct Queue {
    std::mutex mutex;
    std::vector<Entry> entries;
};

Queue<std::filesystem::path>& open_queue()
{
    static Queue<std::filesystem::path> queue;
    return queue;
}

struct DeeplinkQueue : Queue<std::string> {
    std::size_t left_out = 0; // links refused for a full queue since the last take
};

DeeplinkQueue& deeplink_queue()
{
    static DeeplinkQueue queue;
    return queue;
}

template <class Entry>
std::vector<Entry> take_all(Queue<Entry>& queue)
{
    std::lock_guard lock(queue.mutex);
    // Emptying and returning are one step under the lock, so no push can fall between them and be
    // lost.
    return std::exchange(queue.entries, {});
}

} // namespace

void push_pending_open(std::filesystem::path path)
{
    auto& queue = open_queue();
    std::lock_guard lock(queue.mutex);
    queue.entries.push_back(std::move(path));
}

std::vector<std::filesystem::path> take_pending_opens() { return take_all(open_queue()); }

void push_pending_deeplink(std::string url)
{
    auto& queue = deeplink_queue();
    std::lock_guard lock(queue.mutex);
    // With 16 links queued, a repeat of one of them is dropped uncounted, while a new link raises
    // `left_out`. Refused links are not remembered, so the same one refused twice counts twice.
    if (queue.entries.size() >= MAX_PENDING_DEEPLINKS) {
        if (std::find(queue.entries.begin(), queue.entries.end(), url) == queue.entries.end())
            ++queue.left_out;
        return;
    }
    if (std::find(queue.entries.begin(), queue.entries.end(), url) != queue.entries.end())
        return;
    queue.entries.push_back(std::move(url));
}

std::vector<std::string> take_pending_deeplinks() { return take_pending_deeplinks_counted().links; }

PendingDeeplinks take_pending_deeplinks_counted()
{
    auto& queue = deeplink_queue();
    std::lock_guard lock(queue.mutex);
    // Taken under one lock, so the count belongs to exactly these links.
    return {std::exchange(queue.entries, {}), std::exchange(queue.left_out, 0)};
}

} // namespace ostrel
