#pragma once

// The two process-wide queues of what arrives before the page can take it:
// - pending opens: paths to open, from the first launch's command line and from every second
//   launch, in arrival order, without limit or de-duplication; the page drains them once at its
//   start (`drain_pending_open_files`);
// - pending deep links: the links the program was launched with, at most MAX_PENDING_DEEPLINKS,
//   no two equal byte for byte, with the count of those left out; the deep-link import command
//   drains them.
//
// Both queues exist from their first use on, independent of the registry of shared services, so a
// second launch that arrives before start-up has finished can already queue its paths. Each has
// its own lock, held only inside a push or a take. Safe from any thread.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrel {

// The service `pending`: a handle that only names the queue of pending opens; it holds no data.
class PendingOpens {};

inline constexpr std::size_t MAX_PENDING_DEEPLINKS = 16;

// Appends `path` to the pending opens.
void push_pending_open(std::filesystem::path path);

// Every pending open in arrival order; the queue is empty afterwards.
std::vector<std::filesystem::path> take_pending_opens();

// Appends `url` unless the queue already holds MAX_PENDING_DEEPLINKS links or a link with the
// same bytes. A link refused for a full queue (and not already in it) is counted, so that the
// page can be told how many were left out.
void push_pending_deeplink(std::string url);

// Every queued link in arrival order; the queue is empty afterwards, and its count of links left
// out is zero again.
std::vector<std::string> take_pending_deeplinks();

struct PendingDeeplinks {
    std::vector<std::string> links;
    std::size_t left_out = 0; // links refused for a full queue since the last take
};

// take_pending_deeplinks with the count of the links it left out.
PendingDeeplinks take_pending_deeplinks_counted();

} // namespace ostrel
