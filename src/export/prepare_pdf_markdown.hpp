#pragma once

// The Markdown handed to the PDF renderer, rewritten from the page's text in five steps, always in
// this order:
//   1. `keep_line_breaks`: the source's line breaks become hard line breaks;
//   2. `escape_dollar_signs`: dollar signs print as written, never as mathematics;
//   3. `rewrite_export_image_refs`: "](export-image:<id>)" becomes the picture file's path;
//   4. `add_metadata_header`: when asked, the title, the date and a rule in front;
//   5. `drop_foreign_images`: every image that is not one of this export's picture files becomes
//      its description, so the renderer loads no picture from anywhere else.
// Each step is a pure function of its text. Lines are the pieces between LF characters; a CR
// before an LF stays part of its line, and the steps look at a line as if it were not there.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::exporting {

// The file written for one prepared picture: its id and the full path of the file.
struct PicturePath {
    std::string id;
    std::string path;
};

// The five steps in order; step 4 puts today's local date in the header. The allowed image
// destinations of step 5 are the pictures' paths.
std::string prepare_pdf_markdown(std::string_view content, std::string_view title, bool include_metadata,
                                 std::span<const PicturePath> pictures);

// Step 1. Two spaces (a hard line break) go at the end of a plain line outside a fenced block
// that is followed by another plain line of text; a line followed by a blank line, a heading, a
// table row, a block quote, a list item, a fence or a rule (a setext underline among them) is
// left alone, and so are headings, table rows, rules and lines that already end with two spaces
// or a backslash. In a line that ends with CR, the spaces go before the CR.
std::string keep_line_breaks(std::string_view text);

// Step 2. A backslash before every "$" not already preceded by one, outside fenced blocks and
// outside code spans (a backtick run up to the next run of the same length on its line).
std::string escape_dollar_signs(std::string_view text);

// Step 3. Each "](export-image:<id>)" of a known id becomes "](<path>)" (a later picture of the
// same id wins). Inside the angle brackets, "\", "<", ">" and "&" of a path are backslash-escaped,
// so the parser reads back exactly the path. Unknown ids stay as written.
std::string rewrite_export_image_refs(std::string_view text, std::span<const PicturePath> pictures);

// Step 4. With `include_metadata`: "# " + title + "\n\n" + date + "\n\n---\n\n" + text, the
// title's CR and LF each made a space and its ASCII punctuation backslash-escaped, so the heading
// shows the title as typed. Without: the text unchanged.
std::string add_metadata_header(std::string_view text, std::string_view title, bool include_metadata,
                                std::string_view date);

// Step 5. Every image (outside another image) whose destination, trimmed, is not in `allowed`
// is replaced by the text and code of its description, with its ASCII punctuation
// backslash-escaped so that the description cannot become markup of its own (an image of its
// own among it). Reference definitions and images written as HTML stay.
std::string drop_foreign_images(std::string_view text, std::span<const std::string> allowed);

// A thematic break or a setext underline, as step 1 tells them: more than 2 bytes, only "-" and
// spaces, only "*" and spaces, only "_" and spaces, or only "=", and not only spaces.
bool is_rule_or_underline(std::string_view trimmed);

// Today's local date as "%Y-%m-%d".
std::string local_date_today();

} // namespace ostrel::exporting
