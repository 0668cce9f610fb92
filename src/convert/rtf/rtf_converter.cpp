/*
 * Turns an RTF file into Markdown or into an HTML preview page. Both ways read the whole file into
 * memory, give it to the same walk with a different output style, and put the footnotes the walk
 * collected after the body. The Markdown way also limits blank lines, trims the ends and turns the
 * walk's counts into warnings. A read or walk that fails ends the conversion before any result is
 * built.
 */
#include "convert/rtf/rtf_converter.hpp"

#include "convert/markdown_footnotes.hpp"
#include "convert/rtf/rtf_walk.hpp"
#include "filesystem/file_read.hpp"
#include "util/counted_words.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

// Leaves `<body>` open; `rtf_to_html_preview` adds the closing tags.
constexpr std::string_view kRtfPreviewHead =
    "<!DOCTYPE html>\n"
    "<html>\n"
    "<head><meta charset=\"utf-8\">\n"
    "<style>\n"
    "  body { font-family: -apple-system, system-ui, sans-serif; padding: 2em; line-height: 1.6;\n"
    "         color: #d4d4d4; background: #1e1e1e; max-width: 800px; margin: 0 auto; }\n"
    "  p { margin: 0.5em 0; }\n"
    "</style>\n"
    "</head>\n"
    "<body>";

std::string pictures_warning(std::uint64_t count)
{
    return str_cat(counted(count, "image"), " in the RTF file ", was_were(count),
                   " left out; Ostrel does not convert images from RTF");
}

} // namespace

// Copies line by line and ends each line written with LF, also a last line that had none:
// "a\n\n\n\nb" has three blank lines, of which two are kept, and becomes "a\n\n\nb\n".
std::string limit_blank_lines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    int blank_count = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Only a CR with an LF after it belongs to the line end; one at the very end of the text
        // is not removed here.
        if (end < text.size() && line.ends_with('\r'))
            line.remove_suffix(1);
        if (trim_white_space(line).empty()) {
            ++blank_count;
            if (blank_count <= 2)
                out += '\n';
        } else {
            blank_count = 0;
            out += line;
            out += '\n';
        }
        start = next;
    }
    return out;
}

Result<ConversionResult> convert_rtf(const ConverterInput& input)
{
    std::string rtf = OSTREL_TRY(read_file_bytes(input.source_path));
    auto walked = OSTREL_TRY(rtf::walk_rtf(rtf, rtf::kMarkdownStyle, ""));
    rtf = std::string(); // released before the text is built again: a large file is not held twice
    ConversionResult result;
    result.markdown = limit_blank_lines(walked.text);
    walked.text = std::string();
    // Trimmed in place, for the same reason.
    const std::string_view trimmed = trim_white_space(result.markdown);
    // `trimmed` looks into `result.markdown`, so its offset is taken before the string changes.
    // The tail is cut first, while the offset still holds: for "\nab\n" the start is 1, the resize
    // leaves "\nab" and the erase leaves "ab".
    const std::size_t start = static_cast<std::size_t>(trimmed.data() - result.markdown.data());
    result.markdown.resize(start + trimmed.size());
    result.markdown.erase(0, start);
    if (!walked.notes.empty()) {
        // Added after the trimming, so the blank line before the definitions stays.
        result.markdown += "\n\n";
        result.markdown += footnote_definition_lines(walked.notes);
    }
    result.title = input.fallback_title;
    result.source_format = "rtf";
    result.source_path = input.source_path_text;
    // The larger of the two counts, not their sum: 3 and 2 warn of 3 images.
    const std::uint64_t pictures = std::max(walked.pictures_inside, walked.pictures_outside);
    if (pictures != 0)
        result.warnings.push_back(pictures_warning(pictures));
    if (walked.tracked_changes)
        result.warnings.emplace_back(kTrackedChangesWarning);
    if (walked.notes_left_out != 0)
        result.warnings.push_back(str_cat(counted(walked.notes_left_out, "footnote"), " could not be placed and ",
                                          was_were(walked.notes_left_out),
                                          " left out"));
    return result;
}

Result<std::string> rtf_to_html_preview(const std::filesystem::path& path)
{
    const std::string rtf = OSTREL_TRY(read_file_bytes(path));
    auto walked = OSTREL_TRY(rtf::walk_rtf(rtf, rtf::kHtmlStyle, "<p>"));
    std::string notes;
    // Each note first closes the paragraph still open, the body's or the previous note's, and
    // leaves its own open; the "</p>" in the return closes the last one. The numbers start at 1.
    for (std::size_t idx = 0; idx < walked.notes.size(); ++idx)
        notes += str_cat("</p><p>[", idx + 1, "] ", walked.notes[idx]);
    return str_cat(kRtfPreviewHead, walked.text, notes, "</p>", "</body>\n</html>");
}

} // namespace ostrel::convert
