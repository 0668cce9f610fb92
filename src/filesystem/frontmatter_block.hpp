#pragma once

// The front-matter block of a document: a first line "---", YAML lines, a closing line "---",
// then the body. Line breaks are "\n" or "\r\n" (a lone "\r" breaks no line), and a byte-order
// mark is no white space, so a text that begins with one has no block for any reader here.
//
// Two readers with different rules, both kept because stored offsets depend on them:
// - the parser (has_frontmatter, split_frontmatter and what is built on them) takes a line as a
//   fence when it is "---" once all trailing white space (Unicode White_Space, "\r" included) is
//   removed, so "---\r" and "---   " are fences;
// - the body readers (strip_frontmatter, body_with_offset) take any first line that begins with
//   "---" as the opening fence, and as closing fence only a line that is exactly "---" after one
//   trailing "\n" and then one trailing "\r" are removed.
//
// Everything here is a pure function of its input.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// True when the first line of `text` (up to its first "\n"; the whole text when it has none) is
// "---" with trailing white space removed. Leading white space is not skipped; the empty text
// has no front matter.
bool has_frontmatter(std::string_view text);

struct FrontmatterSplit {
    // From after the opening line's "\n" up to the start of the closing line: the line break
    // before the closing fence belongs to it.
    std::string_view yaml;
    // Everything after the closing line and its "\n" (empty when the closing line ends the text).
    std::string_view rest;
    // Byte offsets of `yaml` and `rest` in the text that was split.
    std::size_t yaml_offset = 0;
    std::size_t rest_offset = 0;
};

// The YAML text and the rest, as views into `text`, by the parser's rule; nothing when the text
// has no opening fence or no closing fence after it.
std::optional<FrontmatterSplit> split_frontmatter(std::string_view text);

struct BodyView {
    std::size_t offset = 0; // where the body begins in the whole text
    std::string_view body;
};

// The body by the body readers' rule: after the closing line, with one line break ("\r\n", else
// "\n") skipped. (0, whole text) when no block is found.
BodyView body_with_offset(std::string_view text);

// The same body as a new text, or nothing when no block is found.
std::optional<std::string> strip_frontmatter(std::string_view text);

// True when the path's file name has the extension "md", "markdown" or "txt" in any ASCII case.
// The extension is the text after the name's last dot, provided that dot does not begin the
// name (".md" has none); a name that is not valid UTF-8 is no Markdown file.
bool is_markdown_path(const std::filesystem::path& path);

// The file name of a path (its last component), or nothing for the root, "..", or the empty
// path. A trailing "/" does not hide the name ("notes/a.md/" gives "a.md").
std::optional<std::string_view> path_file_name(std::string_view path);

} // namespace ostrel
