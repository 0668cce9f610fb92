#pragma once

// Which paths are the trust registry's: the file "trust.yaml" and the folder "trust" (with
// everything in it) of the application data folder. Text only, no file system access.

#include <string_view>

namespace ostrel {

// Both texts are compared lower-cased, with "\" read as "/" and trailing "/" of the folder
// removed, so that no spelling of these names escapes the test.
bool is_trust_registry_path(std::string_view app_data_dir, std::string_view path);

} // namespace ostrel
