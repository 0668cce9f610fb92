#pragma once

// Markdown made into HTML by cmark-gfm's own HTML writer, for a page that shows the document as
// written: text is escaped, raw HTML blocks and inline HTML pass through unchanged (no tag
// filter), quotes stay straight (no smart punctuation) and footnote syntax stays literal text.

#include <string>
#include <string_view>

namespace ostrel::markdown {

struct HtmlRenderOptions {
    bool tables = false;
    bool strikethrough = false;
    bool task_lists = false;
    // A "{#id .class key=value}" block at the end of a "#" heading line (found by the same pass
    // as in `parse`) is cut from the heading's text and written into its tag: the id, then the
    // classes joined by spaces, then the other attributes in their order, values escaped; a word
    // without "=" is an attribute with an empty value. Of several ids the last counts.
    bool heading_attributes = false;
};

// The HTML of `text`, block by block as the writer gives it (each block ends with a line feed).
// Never fails. Any thread may render at any time.
std::string render_html(std::string_view text, const HtmlRenderOptions& options);

// The same HTML appended to `out`, for a page that the HTML is one piece of.
void append_html(std::string_view text, const HtmlRenderOptions& options, std::string& out);

} // namespace ostrel::markdown
