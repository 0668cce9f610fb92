#pragma once

// What a conversion child gives up before it reads untrusted bytes: it can create no socket (no
// network, no local service), and neither it nor anything it starts can gain privileges.

#include "util/result.hpp"

namespace ostrel::convert {

// Installs the filter on the calling process (inherited by its threads created later and by its
// children). Fails with the system's text where the kernel refuses it.
Result<void> confine_conversion_child();

} // namespace ostrel::convert
