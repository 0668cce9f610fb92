#pragma once

// Fresh ids for the annotations and markers that the tools hand to the page.

#include <string>

namespace ostrel::chat_tools {

// A random version-4 UUID from the kernel's random source, as 36 lower-case characters
// (8-4-4-4-12 hexadecimal digits joined by "-").
std::string new_uuid_v4();

} // namespace ostrel::chat_tools
