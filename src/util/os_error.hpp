#pragma once

// The text of a failed system call as the user sees it when the operation has no message of its
// own: the system's description followed by the error number, "No such file or directory
// (os error 2)".

#include <string>
#include <system_error>

#include "util/result.hpp"

namespace ostrel {

std::string os_error_text(int error_number);
std::string os_error_text(const std::error_code& code);

inline Error os_error(int error_number) { return Error(os_error_text(error_number)); }
inline Error os_error(const std::error_code& code) { return Error(os_error_text(code)); }

} // namespace ostrel
