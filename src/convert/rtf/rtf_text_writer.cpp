/*
 * Builds the output piece by piece so that bold and italic marks sit tight against the words. Each
 * piece is split into leading space, core and trailing space, and the trailing space is held until
 * more text shows where it belongs. In Markdown, literal text also waits unescaped at the end of
 * `m_out` until what follows it is known, so it must be settled before marks, markup or a
 * paragraph break are appended. `finish` comes last, as it moves the output away.
 */
#include "convert/rtf/rtf_text_writer.hpp"

#include <algorithm>

#include "convert/markdown_text_escape.hpp"
#include "util/html_text_escape.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert::rtf {

// Keeps a reference to `style`, which must outlive the writer.
RtfTextWriter::RtfTextWriter(const RtfOutputStyle& style, std::string start) : m_style(style), m_out(std::move(start)) {}

void RtfTextWriter::set_marks(bool bold, bool italic)
{
    m_want_bold = bold;
    m_want_italic = italic;
}

void RtfTextWriter::write_text(std::string_view text) { write(text, true); }

void RtfTextWriter::write_markup(std::string_view markup) { write(markup, false); }

void RtfTextWriter::write(std::string_view text, bool literal)
{
    const std::string_view after_lead = trim_start_white_space(text);
    const std::string_view core = trim_end_white_space(after_lead);
    const std::string_view lead = text.substr(0, text.size() - after_lead.size());
    const std::string_view trail = after_lead.substr(core.size());
    if (core.empty()) {
        hold_text_space(text);
        return;
    }
    // `m_waiting_from` is set only for Markdown, so the leading space can go in as it is. Text
    // that waits also means the paragraph has begun, so that space is not one to drop.
    if (literal && m_waiting_from != std::string::npos && !marks_change()) {
        // More text under the same marks: it joins the waiting text, to be escaped with it.
        m_out += m_held_space;
        m_out += lead;
        clear_held_space();
        m_out += core;
        hold_text_space(trail);
        return;
    }
    const char next = !m_held_space.empty() ? m_held_space.front() : !lead.empty() ? lead.front()
                      : marks_change()     ? '*'
                                           : core.front();
    // Must run before anything is appended: the escaping works on the end of `m_out`, and marks
    // added earlier would be taken for the document's text.
    write_waiting_text(next);
    close_unwanted_marks();
    // Space goes between closing and opening marks, outside both: bold "a " followed by italic "b"
    // gives "**a** *b*".
    if (!m_at_paragraph_start) {
        m_out += m_held_space;
        append_escaped(lead);
    }
    clear_held_space();
    open_wanted_marks();
    if (m_style.escape_html) {
        m_out += html_escaped(core);
    } else {
        // Markup is not recorded as waiting, or its own brackets and signs would be escaped.
        if (literal)
            m_waiting_from = m_out.size();
        m_out += core;
    }
    m_at_paragraph_start = false;
    hold_text_space(trail);
}

bool RtfTextWriter::marks_change() const
{
    for (Mark mark : m_open)
        if (!wanted(mark))
            return true;
    for (Mark mark : {Mark::Bold, Mark::Italic})
        if (wanted(mark) && !is_open(mark))
            return true;
    return false;
}

void RtfTextWriter::write_waiting_text(char next)
{
    if (m_waiting_from == std::string::npos)
        return;
    escape_markdown_tail(m_out, m_waiting_from, next);
    m_waiting_from = std::string::npos;
}

void RtfTextWriter::write_space(std::string_view space)
{
    if (!m_at_paragraph_start)
        m_held_space += space;
}

void RtfTextWriter::write_line_end(std::string_view line_end)
{
    if (m_at_paragraph_start)
        return;
    // Cuts the blanks after the last held line end but keeps the line ends before them: with
    // "\n\t" held, a further "\n" leaves "\n\n".
    m_held_space.resize(m_held_through_line_end);
    m_held_space += line_end;
    m_held_through_line_end = m_held_space.size();
}

void RtfTextWriter::paragraph_break()
{
    // Closing marks come right after the waiting text when any are open, so its next character is
    // then '*'; otherwise the line ends there.
    write_waiting_text(m_open.empty() ? kLineEdge : '*');
    while (!m_open.empty())
        close_top_mark();
    clear_held_space();
    m_out += m_style.paragraph_break;
    m_at_paragraph_start = true;
}

std::string RtfTextWriter::finish()
{
    write_waiting_text(m_open.empty() ? kLineEdge : '*');
    while (!m_open.empty())
        close_top_mark();
    clear_held_space();
    return std::move(m_out);
}

bool RtfTextWriter::is_open(Mark mark) const { return std::find(m_open.begin(), m_open.end(), mark) != m_open.end(); }

void RtfTextWriter::open_mark(Mark mark)
{
    m_out += mark == Mark::Bold ? m_style.bold_open : m_style.italic_open;
    m_open.push_back(mark);
}

void RtfTextWriter::close_top_mark()
{
    m_out += m_open.back() == Mark::Bold ? m_style.bold_close : m_style.italic_close;
    m_open.pop_back();
}

// Closing a mark closes the marks opened inside it as well; those still wanted open again after.
void RtfTextWriter::close_unwanted_marks()
{
    // With bold open and italic inside it, unwanted bold gives `keep` 0 and closes both, while
    // unwanted italic gives 1 and leaves bold open.
    const auto first_unwanted = std::find_if(m_open.begin(), m_open.end(), [&](Mark mark) { return !wanted(mark); });
    const std::size_t keep = static_cast<std::size_t>(first_unwanted - m_open.begin());
    while (m_open.size() > keep)
        close_top_mark();
}

void RtfTextWriter::open_wanted_marks()
{
    // Bold is tried first, so when both open together italic is the inner one; an italic already
    // open stays outside a bold that opens later.
    for (Mark mark : {Mark::Bold, Mark::Italic})
        if (wanted(mark) && !is_open(mark))
            open_mark(mark);
}

void RtfTextWriter::clear_held_space()
{
    // The two are reset together: a length left over from the old text would make `write_line_end`
    // grow the string with null characters.
    m_held_space.clear();
    m_held_through_line_end = 0;
}

void RtfTextWriter::hold_text_space(std::string_view text)
{
    if (m_at_paragraph_start)
        return;
    // Escaped when it is held, so `write` later adds it to the output without a second escaping.
    m_held_space += m_style.escape_html ? html_escaped(text) : std::string(text);
}

void RtfTextWriter::append_escaped(std::string_view text)
{
    if (m_style.escape_html)
        m_out += html_escaped(text);
    else
        m_out += text;
}

} // namespace ostrel::convert::rtf
