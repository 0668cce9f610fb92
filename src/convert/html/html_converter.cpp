/*
 * Turns one HTML file into a Markdown result. convert_html reads the file, brings it to UTF-8,
 * refuses pages that exceed the nesting or attribute limits, and then takes the title and the
 * Markdown from the same text. What the conversion records on the way, in the image collector and
 * the table cuts, becomes the result's warnings and images.
 */
#include "convert/html/html_converter.hpp"

#include "convert/html/html_charset.hpp"
#include "convert/html/html_nesting.hpp"
#include "convert/html/html_to_markdown.hpp"
#include "convert/markdown_table.hpp"
#include "filesystem/file_read.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

// The needle has to be lower case and start with "<", since only positions of that character are
// tried.
std::size_t find_ascii_caseless(std::string_view text, std::string_view needle)
{
    if (needle.size() > text.size())
        return std::string_view::npos;
    auto lower = [](char letter) { return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter; };
    for (std::size_t at = text.find_first_of("<"); at != std::string_view::npos && at + needle.size() <= text.size();
         at = text.find('<', at + 1)) {
        std::size_t index = 0;
        while (index < needle.size() && lower(text[at + index]) == needle[index])
            ++index;
        if (index == needle.size())
            return at;
    }
    return std::string_view::npos;
}

} // namespace

std::optional<std::string> find_html_title(std::string_view html)
{
    const std::size_t open = find_ascii_caseless(html, "<title>");
    const std::size_t close = find_ascii_caseless(html, "</title>");
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open)
        return std::nullopt;
    const std::size_t start = open + 7;
    if (close < start)
        return std::nullopt;
    // With the opening tag at 0 and the closing one at 10, the title is the 3 bytes from 7. A
    // title of white space alone counts as none, and the caller falls back to its own.
    const std::string_view title = trim_white_space(html.substr(start, close - start));
    if (title.empty())
        return std::nullopt;
    return std::string(title);
}

Result<ConversionResult> convert_html(const ConverterInput& input)
{
    auto [text, undeclared_windows_1252] = OSTREL_TRY(html_text_as_utf8(OSTREL_TRY(read_file_bytes(input.source_path))));
    switch (check_html_nesting(text)) {
    case HtmlNesting::TooDeep: // kMaxHtmlNesting
        return fail("The page's elements are nested more than 4,096 levels deep; the file cannot be converted");
    case HtmlNesting::TooMuchWork:
        return fail("The page holds too many elements inside deeply nested ones; the file cannot be converted");
    case HtmlNesting::TooManyAttributes: // kMaxHtmlAttributes
        return fail("An element of the page has more than 10,000 attributes; the file cannot be converted");
    case HtmlNesting::Fine:
        break;
    }
    ConversionResult result;
    // The title has to be read first, as the text is moved into html_to_markdown below.
    result.title = find_html_title(text).value_or(input.fallback_title);
    ImageCollector collector;
    HtmlTableCuts cuts;
    result.markdown = html_to_markdown(std::move(text), &collector, &cuts);
    const std::string_view trimmed = trim_white_space(result.markdown);
    const std::size_t start = static_cast<std::size_t>(trimmed.data() - result.markdown.data());
    // The tail goes first, while the start still counts from the untrimmed beginning: "abc" with 2
    // blanks before and 1 after is cut to 5 bytes and then loses its first 2.
    result.markdown.resize(start + trimmed.size());
    result.markdown.erase(0, start);
    result.source_format = "html";
    result.source_path = input.source_path_text;
    if (undeclared_windows_1252)
        result.warnings.emplace_back(kUndeclaredWindows1252Warning);
    // The notes are drawn from the collector before its assets are moved out at the end.
    for (std::string& note : image_summary_notes(collector))
        result.warnings.push_back(std::move(note));
    if (cuts.long_rows)
        result.warnings.push_back(kLongRowsWarning);
    if (cuts.large_tables)
        result.warnings.push_back(kLargeTablesWarning);
    result.images = std::move(collector.assets);
    return result;
}

} // namespace ostrel::convert
