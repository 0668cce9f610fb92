#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::models {

// The name a model from the hub is shown under: the header's own name, trimmed of white space,
// when it has one that is not blank; otherwise the repository name of `fallback` (the part after
// its last "/", all of it when there is none) without a final "-GGUF" or "-gguf" (other mixes of
// case stay).
std::string model_display_name(const std::optional<std::string>& name, std::string_view fallback);

} // namespace ostrel::models
