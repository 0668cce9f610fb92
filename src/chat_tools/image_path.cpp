/*
 * Checks and resolves image paths as pure text work, without touching the file system.
 * document_references_image compares a path with the destinations parsed from the document, using
 * percent_decoded on both sides. is_absolute_image_path and join_image_path stand apart from it:
 * the join does not test its second argument for being absolute, so a caller has to do that first.
 */
#include "chat_tools/image_path.hpp"

#include <set>
#include <vector>

#include "markdown/markdown.hpp"
#include "util/percent_decode.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_tools {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

std::string percent_decoded(std::string_view text)
{
    auto decoded = percent_decode_strict(text);
    // "a%20b.png" becomes "a b.png", while "%FF" stays as written because the byte FF is not
    // UTF-8.
    if (!decoded || !utf8::is_valid(*decoded))
        return std::string(text);
    return std::move(*decoded);
}

bool document_references_image(std::string_view document, std::string_view path)
{
    // std::less<> lets the set be searched with a string_view without building a string.
    std::set<std::string, std::less<>> destinations;
    const auto parsed = markdown::parse(document);
    for (const auto& node : parsed.nodes())
        if (node.kind == markdown::NodeKind::Image)
            destinations.emplace(trim_white_space(node.destination));
    const std::string_view trimmed = trim_white_space(path);
    if (destinations.contains(trimmed))
        return true;
    // Decoding is done once and only after the plain comparison failed. The original form stays in
    // use below, since a file name may itself contain an escape.
    const std::string decoded = percent_decoded(trimmed);
    for (const auto& destination : destinations) {
        if (destination == decoded)
            return true;
        const std::string decoded_destination = percent_decoded(destination);
        // A destination "my%20cat.png" and a path "my cat.png" meet here: the destination decodes
        // to the path as written.
        if (decoded_destination == trimmed || decoded_destination == decoded)
            return true;
    }
    return false;
}

bool is_absolute_image_path(std::string_view path)
{
    if (path.starts_with('/') || path.starts_with('~') || path.starts_with("\\\\"))
        return true;
    // The size is tested first so that path[2] exists. "C:x.png" has no root after the colon and
    // is not absolute here.
    return path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

std::optional<std::string> join_image_path(std::string_view base, std::string_view path)
{
    std::vector<std::string_view> components;
    // Adds the components of one text and returns false when a ".." finds none left. Both texts
    // share the list, so ".." in the path can remove components of the base: "/w/docs" with
    // "../a.png" gives "/w/a.png".
    auto add = [&](std::string_view text) {
        std::size_t start = 0;
        // Runs once more when start equals the size, after a trailing "/", and then meets an empty
        // component, which is skipped.
        while (start <= text.size()) {
            std::size_t end = text.find('/', start);
            if (end == std::string_view::npos)
                end = text.size();
            const auto component = text.substr(start, end - start);
            start = end + 1;
            if (component.empty() || component == ".")
                continue;
            if (component == "..") {
                if (components.empty())
                    return false;
                components.pop_back();
                continue;
            }
            components.push_back(component);
        }
        return true;
    };
    if (!add(base) || !add(path))
        return std::nullopt;
    std::string joined;
    for (const auto component : components)
        joined.append("/").append(component);
    // When every component was removed, the root remains.
    return joined.empty() ? std::string("/") : joined;
}

} // namespace ostrel::chat_tools
