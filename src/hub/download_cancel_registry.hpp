#pragma once

// How a cancel request reaches a running model download. Two process-wide tables keyed by the
// pair (model id, quant), texts compared exactly, each behind its own lock, and no operation
// holds both:
// - pending cancels: pairs whose cancel was requested and not yet taken (a pair at most once);
// - active downloads: the wake-up signal of the download running under a pair.
// A request for a pair with no running download stays pending until a download of that pair
// takes it. The operations never fail their callers.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>

namespace ostrel::hub {

// A one-permit wake-up: `notify` wakes one waiter; given while nobody waits it is kept, once,
// and ends the next wait at once.
class WakeSignal {
public:
    void notify();
    // True when woken (or a kept wake-up was there), false when `timeout` passed first.
    bool wait_for(std::chrono::milliseconds timeout);
    // Takes a kept wake-up without waiting.
    bool try_take();

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_permit = false;
};

inline constexpr std::size_t kMaxCancelIdBytes = 256;

// Removes the pair from the pending cancels; true when it was there.
bool take_download_cancel(std::string_view model_id, std::string_view quant);
// Ignored when either text is unsafe as a path component or longer than 256 bytes. Otherwise the
// pair becomes pending, and the download running under it (if any) is woken.
void request_download_cancel(std::string_view model_id, std::string_view quant);
// A new wake-up signal under the pair, replacing an earlier download's entry.
std::shared_ptr<WakeSignal> register_active_download(std::string_view model_id, std::string_view quant);
// Removes the pair's entry, when there is one.
void unregister_active_download(std::string_view model_id, std::string_view quant);

} // namespace ostrel::hub
