/*
 * Normalises both texts in the same way, then decides by plain string comparison with the
 * registry's names under the folder.
 */
#include "filesystem/trust_registry_path.hpp"

#include <string>

#include "filesystem/unicode_case.hpp"

namespace ostrel {

namespace {

std::string comparable(std::string_view text)
{
    std::string out = unicode_lowercase(text);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

} // namespace

bool is_trust_registry_path(std::string_view app_data_dir, std::string_view path)
{
    std::string folder = comparable(app_data_dir);
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    const std::string text = comparable(path);
    // The closing slash in the prefix keeps a sibling such as "trust-old" from matching.
    return text == folder + "/trust.yaml" || text == folder + "/trust" || text.starts_with(folder + "/trust/");
}

} // namespace ostrel
