#include "convert/rtf/rtf_walk.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "convert/rtf/code_page.hpp"
#include "convert/rtf/rtf_tokenizer.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert::rtf {

namespace {

// Deeper groups share the formatting of the group at this depth, so that a file of nothing but
// opening braces cannot grow the saved states without bound; real documents nest a few dozen deep.
constexpr std::uint64_t kMaxTrackedDepth = 4096;

// The number of fallback characters a writer puts after each "\uN" unless "\ucN" says otherwise.
constexpr std::uint32_t kDefaultFallbackCount = 1;

struct GroupFormat {
    bool bold = false;
    bool italic = false;
    bool deleted = false; // a tracked deletion: the text is left out
    std::uint32_t fallback_count = kDefaultFallbackCount;
};

// The words that stand for a character; writers use them for typographic punctuation.
std::optional<char32_t> word_character(std::string_view word)
{
    static constexpr std::pair<std::string_view, char32_t> kCharacters[] = {
        {"emdash", U'\u2014'},   {"endash", U'\u2013'},    {"lquote", U'\u2018'}, {"rquote", U'\u2019'},
        {"ldblquote", U'\u201C'}, {"rdblquote", U'\u201D'}, {"bullet", U'\u2022'},
    };
    for (const auto& [name, character] : kCharacters)
        if (name == word)
            return character;
    return std::nullopt;
}

bool is_on(const RtfToken& token) { return !token.parameter || *token.parameter == 1; }

class RtfWalk {
public:
    RtfWalk(const RtfOutputStyle& style, std::string start, std::optional<CodePage> code_page)
        : m_style(style), m_writer(style, std::move(start)), m_code_page(code_page)
    {
    }

    void take(const RtfToken& token);

    RtfWalkResult finish()
    {
        if (m_note_writer)
            end_note(); // a note left open by a file cut short
        if (m_box_writer)
            end_text_box(); // a box left open by a file cut short
        if (!m_boxes.empty()) {
            m_writer.paragraph_break();
            write_boxes();
        }
        return {m_writer.finish(), m_pictures_outside, m_pictures_inside, std::move(m_notes), m_notes_left_out,
                m_tracked_changes};
    }

private:
    void open_group();
    void close_group();
    void skip_rest_of_group();
    void take_word(const RtfToken& token);
    void take_symbol(const RtfToken& token);
    void take_text(std::string_view bytes);
    void take_unicode(std::int32_t parameter);
    void write_char(char32_t code_point);
    void set_format(const GroupFormat& format);
    bool consume_fallback();
    void start_note();
    void end_note();
    void start_text_box();
    void end_text_box();
    void write_boxes();

    const RtfOutputStyle& m_style;
    RtfTextWriter m_writer;
    std::optional<CodePage> m_code_page;

    std::uint64_t m_depth = 0;
    bool m_skipping = false;
    std::uint64_t m_skip_depth = 0;
    GroupFormat m_format;
    std::vector<GroupFormat> m_saved; // the formats of the enclosing groups, innermost last
    std::uint32_t m_fallback_left = 0; // fallback characters still to drop after a "\uN"
    std::optional<char16_t> m_high_surrogate; // the first half of a pair given as two "\uN"
    std::uint64_t m_pictures_outside = 0;
    std::uint64_t m_pictures_inside = 0;
    std::string m_decoded; // scratch for one text token

    bool m_ignorable_pending = false; // "\*" was met: the next word says whether it is a footnote
    std::optional<RtfTextWriter> m_note_writer; // the open footnote's text
    std::uint64_t m_note_depth = 0;             // the depth of the open footnote's group
    RtfTextWriter* m_out = &m_writer;           // the body's writer or the open note's
    std::vector<std::string> m_notes;
    std::uint64_t m_notes_left_out = 0;

    std::optional<std::uint64_t> m_shape_depth; // the depth of the open shape instructions' group
    std::optional<RtfTextWriter> m_box_writer;  // the open text box's text
    std::uint64_t m_box_depth = 0;
    std::uint64_t m_skip_depth_before_box = 0; // the shape instructions' skip, which goes on after the box
    RtfTextWriter* m_out_before_box = nullptr;
    std::vector<std::string> m_boxes; // text boxes waiting for the end of their paragraph
    bool m_tracked_changes = false;
};

void RtfWalk::take(const RtfToken& token)
{
    // An ignorable destination is skipped, except a footnote, whose text is kept.
    if (m_ignorable_pending) {
        m_ignorable_pending = false;
        const bool word = token.kind == RtfTokenKind::ControlWord;
        if (!word || token.text != "footnote")
            skip_rest_of_group();
        if (word && token.text == "shpinst")
            m_shape_depth = m_depth; // skipped but for the text box it may hold
    }
    switch (token.kind) {
    case RtfTokenKind::GroupOpen:
        open_group();
        return;
    case RtfTokenKind::GroupClose:
        close_group();
        return;
    case RtfTokenKind::IgnorableMarker:
        if (!m_skipping)
            m_ignorable_pending = true;
        return;
    case RtfTokenKind::ControlWord:
        take_word(token);
        return;
    default:
        break;
    }
    if (m_skipping)
        return;
    if (token.kind == RtfTokenKind::HexByte) {
        if (consume_fallback())
            return;
        m_high_surrogate.reset();
        write_char(decode_code_page_byte(token.byte, m_code_page));
    } else if (token.kind == RtfTokenKind::ControlSymbol) {
        take_symbol(token);
    } else {
        take_text(token.text);
    }
}

void RtfWalk::open_group()
{
    ++m_depth;
    if (m_depth <= kMaxTrackedDepth)
        m_saved.push_back(m_format);
    // The fallback of a "\uN" ends with its group; a group between the halves of a pair breaks it.
    m_fallback_left = 0;
    m_high_surrogate.reset();
}

void RtfWalk::close_group()
{
    if (m_depth == 0)
        return; // a stray closing brace
    if (m_box_writer && m_depth <= m_box_depth)
        end_text_box();
    if (m_skipping && m_depth <= m_skip_depth)
        m_skipping = false;
    if (m_shape_depth && m_depth <= *m_shape_depth)
        m_shape_depth.reset();
    if (m_note_writer && m_depth <= m_note_depth)
        end_note();
    if (m_depth <= kMaxTrackedDepth) {
        set_format(m_saved.back());
        m_saved.pop_back();
    }
    --m_depth;
    m_fallback_left = 0;
    m_high_surrogate.reset();
}

void RtfWalk::skip_rest_of_group()
{
    if (m_skipping)
        return; // already inside a skipped group, which ends later than this one
    m_skipping = true;
    m_skip_depth = m_depth;
}

void RtfWalk::take_word(const RtfToken& token)
{
    const std::string_view word = token.text;
    if (word == "pict") {
        // Pictures are counted in and out of skipped groups: writers give one picture twice, in a
        // skipped preferred form and in a plain one for older readers.
        if (m_skipping) {
            ++m_pictures_inside;
        } else {
            ++m_pictures_outside;
            skip_rest_of_group();
        }
        return;
    }
    if (m_skipping) {
        if (word == "footnote")
            ++m_notes_left_out;
        else if (word == "shptxt" && m_shape_depth && m_skip_depth == *m_shape_depth && !m_box_writer)
            start_text_box();
        return;
    }
    if (word == "footnote") {
        start_note();
        return;
    }
    if (word == "fonttbl" || word == "colortbl" || word == "filetbl" || word == "stylesheet" || word == "shprslt") {
        skip_rest_of_group();
        return;
    }
    if (word == "deleted" || word == "revised") {
        m_tracked_changes = true;
        if (word == "deleted") {
            GroupFormat format = m_format;
            format.deleted = is_on(token);
            set_format(format);
        }
        return;
    }
    if (word == "u") {
        if (token.parameter)
            take_unicode(*token.parameter);
        return;
    }
    if (word == "uc") {
        m_format.fallback_count = token.parameter && *token.parameter > 0 ? static_cast<std::uint32_t>(*token.parameter) : 0;
        return;
    }
    if (consume_fallback()) {
        m_high_surrogate.reset();
        return;
    }
    m_high_surrogate.reset();
    if (word == "b" || word == "i") {
        GroupFormat format = m_format;
        (word == "b" ? format.bold : format.italic) = is_on(token);
        set_format(format);
    } else if (word == "plain") {
        GroupFormat format = m_format;
        format.bold = false;
        format.italic = false;
        format.deleted = false;
        set_format(format);
    } else if (m_format.deleted) {
        // Deleted paragraph marks, tabs and characters go with the deleted text.
    } else if (word == "par") {
        m_out->paragraph_break();
        if (m_out == &m_writer && !m_boxes.empty())
            write_boxes();
    } else if (word == "tab") {
        m_out->write_space(m_style.tab);
    } else if (word == "line") {
        m_out->write_line_end(m_style.line_end);
    } else if (word == "cell") {
        m_out->write_space(m_style.cell_end);
    } else if (word == "row") {
        m_out->write_line_end(m_style.row_end);
    } else if (const auto character = word_character(word)) {
        write_char(*character);
    }
    // Every other word (paragraph and section formatting, fonts, sizes, colours, fields, the
    // document information group's words) does nothing; the text in its group is written.
}

void RtfWalk::take_symbol(const RtfToken& token)
{
    if (consume_fallback())
        return;
    m_high_surrogate.reset();
    if (token.text == "~")
        write_char(U'\u00A0'); // no-break space
    else if (token.text == "_")
        write_char(U'\u2011'); // no-break hyphen
    // "\-" (an optional hyphen) and the other symbols give nothing.
}

void RtfWalk::take_text(std::string_view bytes)
{
    m_decoded.clear();
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        std::size_t length = 1;
        if (byte >= 0x80) {
            const utf8::DecodedChar decoded = utf8::decode_at(bytes, pos);
            if (decoded.valid)
                length = decoded.length;
        }
        if (consume_fallback()) {
            pos += length;
            continue;
        }
        if (length > 1)
            m_decoded.append(bytes.substr(pos, length));
        else if (byte >= 0x80) // a byte that is not part of UTF-8: the code page's character
            utf8::append(m_decoded, decode_code_page_byte(byte, m_code_page));
        else
            m_decoded += static_cast<char>(byte);
        pos += length;
    }
    if (!m_decoded.empty()) {
        m_high_surrogate.reset();
        if (!m_format.deleted)
            m_out->write_text(m_decoded);
    }
}

// RTF writes the number as a signed 16-bit value, so the characters from U+8000 to U+FFFF come
// negative; a character beyond U+FFFF comes as the two halves of its UTF-16 surrogate pair.
void RtfWalk::take_unicode(std::int32_t parameter)
{
    const std::int64_t value = parameter < 0 ? std::int64_t{parameter} + 65536 : parameter;
    m_fallback_left = m_format.fallback_count;
    if (value <= 0 || value > 0x10FFFF) {
        m_high_surrogate.reset();
        return;
    }
    const auto code_point = static_cast<char32_t>(value);
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
        m_high_surrogate = static_cast<char16_t>(code_point);
        return;
    }
    if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
        if (m_high_surrogate)
            write_char(0x10000 + ((static_cast<char32_t>(*m_high_surrogate) - 0xD800) << 10) + (code_point - 0xDC00));
        m_high_surrogate.reset();
        return;
    }
    m_high_surrogate.reset();
    write_char(code_point);
}

void RtfWalk::write_char(char32_t code_point)
{
    if (m_format.deleted)
        return;
    m_decoded.clear();
    utf8::append(m_decoded, code_point);
    m_out->write_text(m_decoded);
}

void RtfWalk::set_format(const GroupFormat& format)
{
    m_format = format;
    m_out->set_marks(format.bold, format.italic);
}

// The note's number goes where it stands in the body; its text goes to a writer of its own until
// its group ends. A footnote inside a footnote is part of the outer one's text.
void RtfWalk::start_note()
{
    if (m_note_writer)
        return;
    m_notes.emplace_back();
    m_writer.write_markup(str_cat(m_style.note_open, m_notes.size(), m_style.note_close));
    m_note_writer.emplace(m_style, "");
    m_note_depth = m_depth;
    m_out = &*m_note_writer;
    m_out->set_marks(m_format.bold, m_format.italic);
}

void RtfWalk::end_note()
{
    const std::string text = m_note_writer->finish();
    m_note_writer.reset();
    m_out = &m_writer;
    // On one line: its paragraph and line breaks become single blanks.
    std::string& note = m_notes.back();
    for (const char letter : text) {
        const bool blank = letter == ' ' || letter == '\n' || letter == '\r' || letter == '\t';
        if (blank && (note.empty() || note.back() == ' '))
            continue;
        note += blank ? ' ' : letter;
    }
    while (!note.empty() && note.back() == ' ')
        note.pop_back();
}

// A text box's text goes to a writer of its own until its group ends; the shape's instructions
// around it are skipped again after it.
void RtfWalk::start_text_box()
{
    m_box_writer.emplace(m_style, "");
    m_box_depth = m_depth;
    m_skip_depth_before_box = m_skip_depth;
    m_out_before_box = m_out;
    m_out = &*m_box_writer;
    m_skipping = false;
    m_out->set_marks(m_format.bold, m_format.italic);
}

void RtfWalk::end_text_box()
{
    std::string text = m_box_writer->finish();
    m_box_writer.reset();
    m_out = m_out_before_box;
    m_skipping = true; // the rest of the shape's instructions, whose group is still open
    m_skip_depth = m_skip_depth_before_box;
    const std::string_view trimmed = trim_white_space(text);
    if (!trimmed.empty())
        m_boxes.emplace_back(trimmed);
}

// The boxes of the paragraph that just ended, each a paragraph of its own after it.
void RtfWalk::write_boxes()
{
    for (const std::string& box : m_boxes) {
        m_writer.write_markup(box);
        m_writer.paragraph_break();
    }
    m_boxes.clear();
}

// True when a fallback character of the last "\uN" is still due: the caller drops what it holds.
bool RtfWalk::consume_fallback()
{
    if (m_fallback_left == 0)
        return false;
    --m_fallback_left;
    return true;
}

} // namespace

Result<RtfWalkResult> walk_rtf(std::string_view rtf, const RtfOutputStyle& style, std::string start)
{
    auto tokenizer = OSTREL_TRY(RtfTokenizer::create(rtf));
    RtfWalk walk(style, std::move(start), detect_rtf_code_page(rtf));
    while (const auto token = tokenizer.next())
        walk.take(*token);
    return walk.finish();
}

} // namespace ostrel::convert::rtf
