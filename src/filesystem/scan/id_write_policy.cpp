#include "filesystem/scan/id_write_policy.hpp"

#include <string>
#include <system_error>

#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

bool has_markdown_extension(const std::filesystem::path& path)
{
    const std::string name = path.filename().native();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == "md" || extension == "markdown";
}

} // namespace

bool may_write_document_id(const std::filesystem::path& path)
{
    if (!has_markdown_extension(path))
        return false;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    if (error)
        return false;
    const auto canonical = canonicalize_path(absolute);
    return canonical && *canonical == absolute;
}

} // namespace ostrel
