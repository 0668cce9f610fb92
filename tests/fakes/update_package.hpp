#pragma once

// An update package of a program for the tests: a ZIP archive holding the program file (stored,
// not compressed, as it is big) under `name` with its executable mode, and the marker
// "UPDATED.txt", by which a test sees that the package was installed.

#include <filesystem>
#include <string>

namespace ostrel::fakes {

inline constexpr const char* kUpdateMarkerName = "UPDATED.txt";
inline constexpr const char* kUpdateMarkerText = "installed by the update";

// Throws std::runtime_error when the archive cannot be made.
std::string program_update_package(const std::filesystem::path& program, const std::string& name);

} // namespace ostrel::fakes
