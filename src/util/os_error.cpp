#include "util/os_error.hpp"

#include <cstring>

#include "util/str_cat.hpp"

namespace ostrel {

std::string os_error_text(int error_number)
{
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be in `buffer`.
    const char* text = strerror_r(error_number, buffer, sizeof buffer);
    return str_cat(text, " (os error ", error_number, ")");
}

std::string os_error_text(const std::error_code& code)
{
    if (code.category() == std::generic_category() || code.category() == std::system_category())
        return os_error_text(code.value());
    return code.message();
}

} // namespace ostrel
