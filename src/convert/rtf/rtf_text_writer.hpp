#pragma once

// Writes the walk's text with its bold and italic marks, for Markdown or for the preview's HTML.
//
// The walk says which marks the text should carry; the writer opens a mark only before text that
// needs it and closes it before the next text that does not, at a paragraph break and at the end.
// So a mark never spans a paragraph break (it is closed and opened again in the next paragraph),
// marks nest properly, and a mark around no text is never written. White space at the ends of a
// piece of text is held back and written only when more text follows, outside the marks that
// close there ("**Title** body", not "**Title **body", which Markdown would not read as bold);
// white space at the start or end of a paragraph is dropped (a Markdown line that starts with a
// tab or four spaces would become code).

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::convert::rtf {

struct RtfOutputStyle {
    std::string_view bold_open, bold_close, italic_open, italic_close;
    std::string_view paragraph_break;
    std::string_view tab, line_end, cell_end, row_end;
    bool escape_html = false;
    std::string_view note_open, note_close; // around a footnote's number where it stands
};

inline constexpr RtfOutputStyle kMarkdownStyle{"**", "**", "*", "*", "\n\n", "\t", "\n", " ", "\n", false, "[^", "]"};
inline constexpr RtfOutputStyle kHtmlStyle{"<strong>", "</strong>", "<em>", "</em>", "</p><p>",
                                           "\u00A0\u00A0\u00A0\u00A0", "<br>", " ", "<br>", true, "[", "]"};

class RtfTextWriter {
public:
    // `start` is the output's beginning ("<p>" for the preview).
    RtfTextWriter(const RtfOutputStyle& style, std::string start);

    // The marks the following text carries.
    void set_marks(bool bold, bool italic);

    // Decoded text (UTF-8), the document's own: escaped for HTML or for Markdown by the writer.
    void write_text(std::string_view text);

    // Text that is Markdown (or HTML) already, such as a note's reference.
    void write_markup(std::string_view markup);

    // White space already in output form (the style's tab or cell text).
    void write_space(std::string_view space);

    // A line end in output form (the style's line or row text); the white space held before it
    // is dropped, so no line ends in blanks.
    void write_line_end(std::string_view line_end);

    void paragraph_break();

    // Closes the open marks and gives the output.
    std::string finish();

private:
    enum class Mark { Bold, Italic };

    void open_mark(Mark mark);
    void close_top_mark();
    void close_unwanted_marks();
    void open_wanted_marks();
    bool wanted(Mark mark) const { return mark == Mark::Bold ? m_want_bold : m_want_italic; }
    bool is_open(Mark mark) const;
    void append_escaped(std::string_view text);
    void write(std::string_view text, bool literal);
    bool marks_change() const;
    // Markdown: the text since the last change of marks is escaped once what follows it is known.
    void write_waiting_text(char next);
    void hold_text_space(std::string_view text);
    void clear_held_space();

    const RtfOutputStyle& m_style;
    std::string m_out;
    std::string m_held_space; // in output form
    std::size_t m_waiting_from = std::string::npos; // Markdown: where the text not yet escaped begins
    std::size_t m_held_through_line_end = 0; // the length of `m_held_space` up to its last line end
    std::vector<Mark> m_open; // the open marks, innermost last
    bool m_want_bold = false;
    bool m_want_italic = false;
    bool m_at_paragraph_start = true;
};

} // namespace ostrel::convert::rtf
