/*
 * Lifts the soft RLIMIT_NOFILE to the hard limit, which needs no privilege; a failure is ignored.
 */
#include "shell/open_file_limit.hpp"

#include <sys/resource.h>

namespace ostrel {

void raise_open_file_limit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace ostrel
