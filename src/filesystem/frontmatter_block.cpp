/*
 * Finds where front matter ends and the body begins, using two separate line scans, and judges
 * file names by extension. split_frontmatter tests both fences with is_parser_fence, while
 * body_offset applies the body readers' rule for body_with_offset and strip_frontmatter, which
 * differ only in how they report its answer. The views returned point into the caller's text,
 * which must outlive them.
 */
#include "filesystem/frontmatter_block.hpp"

#include "util/utf8.hpp"
#include "util/white_space.hpp"
#include "util/workspace_path.hpp"

namespace ostrel {

namespace {

constexpr std::string_view kFence = "---";

bool is_parser_fence(std::string_view line) { return trim_end_white_space(line) == kFence; }

// The end of the line that begins at `start`: the offset of its "\n", or the text's length.
std::size_t line_end(std::string_view text, std::size_t start)
{
    // A result equal to the text's length means that no break follows; the scans use this to
    // recognise the last line.
    const std::size_t newline = text.find('\n', start);
    return newline == std::string_view::npos ? text.size() : newline;
}

// The offset at which the body begins by the body readers' rule, or nothing.
std::optional<std::size_t> body_offset(std::string_view text)
{
    if (!text.starts_with(kFence))
        return std::nullopt;
    std::size_t line_start = line_end(text, 0);
    if (line_start == text.size())
        return std::nullopt;
    ++line_start;
    while (line_start < text.size()) {
        const std::size_t end = line_end(text, line_start);
        std::string_view line = text.substr(line_start, end - line_start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line == kFence) {
            // In "---\na: 1\n---\n\nHi" the closing line ends at 12, so the body would begin at
            // 13; skipping the empty line moves it to 14. split_frontmatter skips no such line and
            // reports 13.
            std::size_t body = end == text.size() ? end : end + 1;
            const std::string_view after = text.substr(body);
            if (after.starts_with("\r\n"))
                body += 2;
            else if (after.starts_with('\n'))
                body += 1;
            return body;
        }
        if (end == text.size())
            break;
        line_start = end + 1;
    }
    return std::nullopt;
}

} // namespace

bool has_frontmatter(std::string_view text)
{
    if (text.empty())
        return false;
    return is_parser_fence(text.substr(0, line_end(text, 0)));
}

std::optional<FrontmatterSplit> split_frontmatter(std::string_view text)
{
    if (!has_frontmatter(text))
        return std::nullopt;
    const std::size_t first_end = line_end(text, 0);
    if (first_end == text.size())
        return std::nullopt;
    const std::size_t yaml_start = first_end + 1;
    std::size_t line_start = yaml_start;
    while (line_start < text.size()) {
        const std::size_t end = line_end(text, line_start);
        // Only trailing white space is ignored, so an indented "  ---" inside the YAML does not
        // close the block.
        if (is_parser_fence(text.substr(line_start, end - line_start))) {
            // With no break after the closing fence, `end + 1` would lie past the text and substr
            // would throw; `end` itself gives an empty rest.
            const std::size_t rest_start = end == text.size() ? end : end + 1;
            return FrontmatterSplit{text.substr(yaml_start, line_start - yaml_start), text.substr(rest_start),
                                    yaml_start, rest_start};
        }
        if (end == text.size())
            break;
        line_start = end + 1;
    }
    return std::nullopt;
}

BodyView body_with_offset(std::string_view text)
{
    if (auto offset = body_offset(text))
        return BodyView{*offset, text.substr(*offset)};
    return BodyView{0, text};
}

std::optional<std::string> strip_frontmatter(std::string_view text)
{
    if (auto offset = body_offset(text))
        return std::string(text.substr(*offset));
    return std::nullopt;
}

std::optional<std::string_view> path_file_name(std::string_view path)
{
    const std::vector<std::string_view> components = path_components(path);
    if (components.empty() || components.back() == "/" || components.back() == "..")
        return std::nullopt;
    return components.back();
}

bool is_markdown_path(const std::filesystem::path& path)
{
    auto name = path_file_name(path.native());
    if (!name || !utf8::is_valid(*name))
        return false;
    // The last dot counts, so "a.tar.md" has the extension "md". A name ending in a dot has an
    // empty extension and is refused below.
    const std::size_t dot = name->rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    std::string extension(name->substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == "md" || extension == "markdown" || extension == "txt";
}

} // namespace ostrel
