/*
 * Fills a buffer from the kernel's random source, looping until it is full; an empty buffer
 * succeeds at once.
 */
#include "platform/secure_random.hpp"

#include <cerrno>

#include <sys/random.h>

#include "util/os_error.hpp"

namespace ostrel::platform {

Result<void> fill_secure_random(std::span<std::uint8_t> bytes)
{
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail("reading the system's random source: ", os_error_text(errno));
        }
        // getrandom may give fewer bytes than asked, so the next call continues after those
        // already filled.
        filled += static_cast<std::size_t>(got);
    }
    return ok();
}

} // namespace ostrel::platform
