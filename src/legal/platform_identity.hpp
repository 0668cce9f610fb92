#pragma once

#include <string>

namespace ostrel::legal {

// The running application's version in semantic-version text ("1.6.1"), the project's version.
std::string running_app_version();

// The running operating system's name in lower case, as the kernel reports it ("linux").
std::string os_platform_name();

} // namespace ostrel::legal
