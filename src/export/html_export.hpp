#pragma once

// The standalone HTML page of a document: the Markdown rendered by cmark-gfm's HTML writer
// (tables, strikethrough, task lists and heading attributes; raw HTML kept, without its active
// content (html_sanitiser.hpp); no footnotes, no smart punctuation), an inline stylesheet, and for the three embeddable families the regular and bold
// font files as data URLs, so the page looks the same on a machine without those fonts. A
// Content-Security-Policy in the head lets the page load nothing but its own inline styles and
// its embedded (data:) pictures and fonts.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "export/export_fonts.hpp"

namespace ostrel::exporting {

// The longest the export_to_html command waits for a page, as the PDF export does: far above what
// any real document needs, so that only a hostile text is stopped, with its own sentence.
inline constexpr std::chrono::seconds kHtmlExportTimeLimit{120};
inline constexpr std::string_view kHtmlExportTooLong =
    "HTML export failed: the export took longer than the 120 seconds an export may take, and was stopped";

// The page for `content`; never fails. `font_family` ("lexend", "atkinson", "opendyslexic",
// "liberation-sans", compared exactly; anything else the system font stack) chooses the body
// font. With `include_metadata`, a header with the title and today's local date comes first.
// The page ends with "</html>" and no line feed.
std::string export_markdown_to_html(std::string_view content, std::string_view title, bool include_metadata,
                                    const std::optional<std::string>& font_family);

// "&" as "&amp;" (first), "<", ">" and the double quote as entities; nothing else changes.
std::string escape_html_title(std::string_view title);

// The two @font-face rules (regular at weight 400, bold at 700) that embed `font`'s files, one
// line each. Built on the first call for each family and kept for the process; safe to call
// from any thread. Empty for Liberation Sans, which the page names but never embeds.
const std::string& font_face_text(ExportFont font);

// The fixed stylesheet, which begins and ends with a line feed.
std::string_view html_export_stylesheet();

} // namespace ostrel::exporting
