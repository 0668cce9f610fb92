/*
 * Chooses the name to show, falling back on the repository's name when the header's name is
 * missing or nothing but white space.
 */
#include "models/model_display_name.hpp"

#include "util/white_space.hpp"

namespace ostrel::models {

std::string model_display_name(const std::optional<std::string>& name, std::string_view fallback)
{
    if (name) {
        std::string_view trimmed = trim_white_space(*name);
        if (!trimmed.empty())
            return std::string(trimmed);
    }
    std::string_view repository = fallback;
    if (auto slash = repository.rfind('/'); slash != std::string_view::npos)
        repository.remove_prefix(slash + 1);
    // Both suffixes are five characters long, and one at most is removed: "org/m-GGUF-GGUF" gives
    // "m-GGUF".
    if (repository.ends_with("-GGUF") || repository.ends_with("-gguf"))
        repository.remove_suffix(5);
    return std::string(repository);
}

} // namespace ostrel::models
