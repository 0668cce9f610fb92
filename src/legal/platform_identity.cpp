/*
 * Supplies the version and system name that are stored with each acceptance row.
 */
#include "legal/platform_identity.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>

namespace ostrel::legal {

std::string running_app_version() { return OSTREL_APP_VERSION; }

std::string os_platform_name()
{
    struct utsname names {};
    std::string name = ::uname(&names) == 0 ? names.sysname : "linux";
    // The lambda takes `unsigned char` because `std::tolower` is undefined for negative values
    // other than EOF; "Linux" becomes "linux".
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

} // namespace ostrel::legal
