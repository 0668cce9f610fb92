/*
 * Turns page text into the Markdown for the PDF renderer by passing it through a chain of
 * rewrites, each returning a new string. The first two go line by line and follow fenced blocks
 * with a flag that flips at each fence line; the picture step searches the raw text, and the last
 * one works from parsed Markdown events. prepare_pdf_markdown fixes the order: dollar signs are
 * escaped before file paths enter the text, so paths are not altered by that step, and foreign
 * images are dropped last, when the destinations are final.
 */
#include "export/prepare_pdf_markdown.hpp"

#include <ctime>
#include <map>

#include "markdown/markdown.hpp"
#include "markdown/markdown_events.hpp"
#include "util/white_space.hpp"

namespace ostrel::exporting {
namespace {

// Calls visit(line) for every piece of `text` between LF characters, the last one included.
template <class Visit>
void for_each_line(std::string_view text, Visit&& visit)
{
    // The visitor's second argument is true for the last piece. "a\n" gives "a" and then an empty
    // last piece, and empty text gives a single empty piece, so joining the pieces with LF
    // restores the text.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            visit(text.substr(start), true);
            return;
        }
        visit(text.substr(start, end - start), false);
        start = end + 1;
    }
}

// The lines are views into `text`, which must outlive them.
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for_each_line(text, [&](std::string_view line, bool) { lines.push_back(line); });
    return lines;
}

// The line as the tests see it: without a trailing CR.
std::string_view without_cr(std::string_view line)
{
    return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
}

// Opening and closing fences are not told apart, nor are the two marks or their lengths; callers
// flip their state on each such line.
bool is_fence_line(std::string_view trimmed)
{
    return trimmed.size() >= 3 && (trimmed.starts_with("```") || trimmed.starts_with("~~~"));
}

// The space after the mark is required: "12. x" and "3) x" start an item, "12.5" does not.
bool starts_ordered_item(std::string_view trimmed)
{
    std::size_t pos = 0;
    while (pos < trimmed.size() && trimmed[pos] >= '0' && trimmed[pos] <= '9')
        ++pos;
    if (pos == 0)
        return false;
    const std::string_view rest = trimmed.substr(pos);
    return rest.starts_with(". ") || rest.starts_with(") ");
}

// Whether the next line (trimmed, without CR) lets the line before it keep its break.
bool continues_paragraph(std::string_view next)
{
    if (next.empty())
        return false;
    if (next.starts_with('#') || next.starts_with('>') || next.starts_with('|'))
        return false;
    if (next.size() >= 3 && (next.starts_with("```") || next.starts_with("~~~")))
        return false;
    // The marker needs its space, so a line such as "-5 degrees" still continues the paragraph.
    if (next.size() >= 2 && (next.starts_with("- ") || next.starts_with("* ") || next.starts_with("+ ")))
        return false;
    if (starts_ordered_item(next))
        return false;
    return !is_rule_or_underline(next);
}

// The four ranges are the ASCII characters that Markdown lets a backslash escape. Bytes of
// multi-byte UTF-8 characters fall outside them, so such text passes unchanged.
bool is_ascii_punctuation(char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

void append_escaped_punctuation(std::string& out, std::string_view text)
{
    for (const char c : text) {
        if (is_ascii_punctuation(c))
            out.push_back('\\');
        out.push_back(c);
    }
}

} // namespace

bool is_rule_or_underline(std::string_view trimmed)
{
    if (trimmed.size() <= 2 || trimmed.find_first_not_of(' ') == std::string_view::npos)
        return false;
    for (const char mark : {'-', '*', '_'})
        if (trimmed.find_first_not_of(std::string{mark, ' '}) == std::string_view::npos)
            return true;
    return trimmed.find_first_not_of('=') == std::string_view::npos;
}

std::string keep_line_breaks(std::string_view text)
{
    const std::vector<std::string_view> lines = split_lines(text);
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    bool in_fence = false;
    for (std::size_t line_idx = 0; line_idx < lines.size(); ++line_idx) {
        if (line_idx > 0)
            out.push_back('\n');
        const std::string_view line = lines[line_idx];
        const std::string_view content = without_cr(line);
        const std::string_view trimmed = trim_start_white_space(content);
        // Fence lines are copied untouched, and the flag flips before the next line is judged.
        if (is_fence_line(trimmed)) {
            in_fence = !in_fence;
            out.append(line);
            continue;
        }
        const bool plain = !in_fence && !trimmed.empty() && !trimmed.starts_with('#') && !trimmed.starts_with('|') &&
                           !is_rule_or_underline(trimmed);
        // The last line has nothing to break from. A line ending in a backslash already has its
        // break, and spaces after that backslash would make it print as a character.
        const bool breaks = plain && line_idx + 1 < lines.size() &&
                            continues_paragraph(trim_start_white_space(without_cr(lines[line_idx + 1]))) &&
                            !content.ends_with("  ") && !content.ends_with('\\');
        out.append(content);
        if (breaks)
            out.append("  ");
        // What is left of the line is its CR or nothing: "a\r" followed by "b" becomes "a  \r".
        out.append(line.substr(content.size()));
    }
    return out;
}

std::string escape_dollar_signs(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 16);
    bool in_fence = false;
    bool first = true;
    // in_fence and first live outside the lambda because they carry over from line to line.
    for_each_line(text, [&](std::string_view line, bool) {
        if (!first)
            out.push_back('\n');
        first = false;
        if (is_fence_line(trim_start_white_space(without_cr(line)))) {
            in_fence = !in_fence;
            out.append(line);
            return;
        }
        if (in_fence || line.find('$') == std::string_view::npos) {
            out.append(line);
            return;
        }
        for (std::size_t pos = 0; pos < line.size();) {
            const char c = line[pos];
            if (c == '$') {
                // "$5" becomes "\$5", while "\$5" stays as it is. The look back is into the source
                // line, not into `out`.
                if (pos == 0 || line[pos - 1] != '\\')
                    out.push_back('\\');
                out.push_back('$');
                ++pos;
                continue;
            }
            if (c != '`') {
                out.push_back(c);
                ++pos;
                continue;
            }
            std::size_t run_end = pos;
            while (run_end < line.size() && line[run_end] == '`')
                ++run_end;
            const std::size_t run = run_end - pos;
            // The next run of exactly `run` backticks closes the span; runs of other lengths are
            // skipped whole.
            std::size_t closing_end = std::string_view::npos;
            for (std::size_t scan = run_end; scan < line.size();) {
                if (line[scan] != '`') {
                    ++scan;
                    continue;
                }
                std::size_t scan_end = scan;
                while (scan_end < line.size() && line[scan_end] == '`')
                    ++scan_end;
                // For the opening run in "`a``b`", the double run is stepped over and the last
                // backtick closes the span.
                if (scan_end - scan == run) {
                    closing_end = scan_end;
                    break;
                }
                scan = scan_end;
            }
            // A closed span is copied whole, dollar signs included. Without a closing run only the
            // backticks are copied and scanning goes on right after them, so "`$a` $b" becomes
            // "`$a` \$b" but "`$a" becomes "`\$a".
            const std::size_t copy_end = closing_end == std::string_view::npos ? run_end : closing_end;
            out.append(line.substr(pos, copy_end - pos));
            pos = copy_end;
        }
    });
    return out;
}

std::string rewrite_export_image_refs(std::string_view text, std::span<const PicturePath> pictures)
{
    static constexpr std::string_view kOpening = "](export-image:";
    if (pictures.empty() || text.find(kOpening) == std::string_view::npos)
        return std::string(text);
    // The keys and values are views into `pictures`, which outlives the map.
    std::map<std::string_view, std::string_view> paths;
    for (const PicturePath& picture : pictures)
        paths[picture.id] = picture.path; // a later picture of the same id wins
    std::string out;
    out.reserve(text.size());
    // `copied` marks the end of the source already dealt with, `at` where the search stands; the
    // text between them is still to be written.
    std::size_t copied = 0;
    for (std::size_t at = text.find(kOpening); at != std::string_view::npos; at = text.find(kOpening, at)) {
        const std::size_t id_start = at + kOpening.size();
        const std::size_t close = text.find(')', id_start);
        // With no ")" after this opening there is none for a later one either, so the search ends
        // and the rest is copied as it stands.
        if (close == std::string_view::npos)
            break;
        const auto found = paths.find(text.substr(id_start, close - id_start));
        if (found == paths.end()) {
            // Only the search moves on. `copied` stays, so the unknown reference goes out
            // unchanged with the next piece of text.
            at = id_start;
            continue;
        }
        out.append(text.substr(copied, at - copied));
        // The angle brackets let a path hold spaces and parentheses: "](export-image:a1)" with the
        // path "/p/x (1).png" becomes "](</p/x (1).png>)".
        out.append("](<");
        for (const char c : found->second) {
            if (c == '\\' || c == '<' || c == '>' || c == '&')
                out.push_back('\\');
            out.push_back(c);
        }
        out.append(">)");
        copied = close + 1;
        at = copied;
    }
    out.append(text.substr(copied));
    return out;
}

std::string add_metadata_header(std::string_view text, std::string_view title, bool include_metadata,
                                std::string_view date)
{
    if (!include_metadata)
        return std::string(text);
    std::string one_line(title);
    // A line break would end the heading and leave the rest of the title as body text.
    for (char& c : one_line)
        if (c == '\r' || c == '\n')
            c = ' ';
    std::string escaped;
    append_escaped_punctuation(escaped, one_line);
    std::string out = "# ";
    // Each "$" of the title already has its backslash from the punctuation step, and
    // escape_dollar_signs adds no second one.
    out.append(escape_dollar_signs(escaped));
    out.append("\n\n");
    out.append(date);
    // The blank line before "---" matters: directly under the date it would be a setext underline
    // and turn the date into a heading.
    out.append("\n\n---\n\n");
    out.append(text);
    return out;
}

std::string drop_foreign_images(std::string_view text, std::span<const std::string> allowed)
{
    if (text.find("![") == std::string_view::npos) // an image always begins so
        return std::string(text);
    const markdown::Document document = markdown::parse(text, markdown::ParseOptions::all_extensions());
    const std::vector<markdown::Event> events = markdown::document_events(document);
    // The comparison is exact, on the destination as parsed, so `allowed` must hold plain paths
    // without Markdown escapes.
    const auto is_allowed = [&](std::string_view destination) {
        const std::string_view trimmed = trim_white_space(destination);
        for (const std::string& path : allowed)
            if (path == trimmed)
                return true;
        return false;
    };

    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t depth = 0;
    bool dropping = false;
    std::string description;
    for (const markdown::Event& event : events) {
        const bool is_image = event.element == markdown::NodeKind::Image;
        if (event.kind == markdown::EventKind::Start && is_image) {
            // Only the outermost image is decided on; images nested in its description are kept or
            // dropped with it.
            if (depth++ > 0)
                continue;
            if (is_allowed(event.node->destination) || event.start < copied)
                continue;
            out.append(text.substr(copied, event.start - copied));
            // Moving to the image's end at once leaves its source out of the output, and the
            // second test above keeps `copied` from ever moving backwards. The replacement waits
            // for the matching End event, when the description is complete.
            copied = event.end;
            dropping = true;
            description.clear();
            continue;
        }
        if (event.kind == markdown::EventKind::End && is_image) {
            if (depth > 0 && --depth == 0 && dropping) {
                append_escaped_punctuation(out, description);
                dropping = false;
            }
            continue;
        }
        // Text and code inside nested images are gathered too, so their descriptions survive in
        // the outer one's.
        if (dropping && (event.kind == markdown::EventKind::Text || event.kind == markdown::EventKind::Code))
            description.append(event.text);
    }
    out.append(text.substr(copied));
    return out;
}

std::string local_date_today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, whereas localtime would use storage shared
    // between threads.
    localtime_r(&now, &local);
    // A four-digit year gives ten characters and the closing zero, which fits with room to spare.
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return date;
}

std::string prepare_pdf_markdown(std::string_view content, std::string_view title, bool include_metadata,
                                 std::span<const PicturePath> pictures)
{
    std::string text = keep_line_breaks(content);
    text = escape_dollar_signs(text);
    text = rewrite_export_image_refs(text, pictures);
    text = add_metadata_header(text, title, include_metadata, local_date_today());
    std::vector<std::string> allowed;
    allowed.reserve(pictures.size());
    // The paths go in unescaped, since they are compared with what the parser reads back. With no
    // pictures the list is empty and every outermost image found is reduced to its description.
    for (const PicturePath& picture : pictures)
        allowed.push_back(picture.path);
    return drop_foreign_images(text, allowed);
}

} // namespace ostrel::exporting
