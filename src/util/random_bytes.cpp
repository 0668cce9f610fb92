/*
 * Asks OpenSSL first and otherwise loops over getrandom until the whole span is filled, aborting
 * the process on failure.
 */
#include "util/random_bytes.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <openssl/rand.h>

namespace ostrel {

void fill_random_bytes(std::span<unsigned char> bytes)
{
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1)
        return;
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may deliver fewer bytes than asked, so each round requests just the remainder,
        // after those already filled.
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            std::fputs("fatal: the system's random generator is unavailable\n", stderr);
            std::abort();
        }
        filled += static_cast<std::size_t>(got);
    }
}

} // namespace ostrel
