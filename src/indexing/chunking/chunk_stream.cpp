/*
 * Turns Markdown events into chunks in two stages. The event handlers gather text in `content`
 * until a heading, a code block, a list or oversize running text cuts a piece; `add_piece` then
 * holds each piece as `pending` until the next one shows whether the two merge. Events must arrive
 * in document order and `finish` must come last, or the final text and the pending chunk stay
 * inside. Offsets are bytes up to that point; Utf16Offsets converts them in one forward walk, once
 * every wanted offset has been added.
 */
#include "indexing/chunking/chunk_stream.hpp"

#include <algorithm>
#include <limits>

#include "indexing/chunking/chunk_markdown.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::indexing {

namespace {

using markdown::Event;
using markdown::EventKind;
using markdown::NodeKind;

// Open headings "Setup" and "Linux" give "Setup > Linux"; the title stands in only when no heading
// is open.
std::string build_section_path(const std::vector<OpenHeading>& headings, std::string_view title)
{
    if (headings.empty())
        return std::string(title);
    std::string path;
    for (std::size_t heading_idx = 0; heading_idx < headings.size(); ++heading_idx) {
        if (heading_idx > 0)
            path += " > ";
        path += headings[heading_idx].title;
    }
    return path;
}

// The offsets are kept as given, so they can span white space that the trimmed content lacks.
Chunk make_chunk(std::string_view piece, std::string section_path, ChunkType kind, std::size_t start,
                 std::size_t end)
{
    const std::string_view trimmed = trim_white_space(piece);
    Chunk chunk;
    chunk.content = std::string(trimmed);
    chunk.section_path = std::move(section_path);
    chunk.chunk_type = kind;
    chunk.start_offset = start;
    chunk.end_offset = end;
    chunk.token_count = estimate_tokens(trimmed.size());
    return chunk;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    // Comparing with the maximum less `b` cannot wrap, while testing `a + b` could.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

} // namespace

ChunkStream::ChunkStream(std::uint64_t max_tokens, std::uint64_t min_tokens, std::string_view title,
                         ChunkStreamState state)
    : m_max_tokens(max_tokens), m_min_tokens(min_tokens), m_title(title), m_state(std::move(state))
{
}

void ChunkStream::handle(const Event& event)
{
    // Offsets in the state count from the start of the body: with a base of 4096, an event at 10
    // is at 4106.
    const std::size_t s = m_base + event.start;
    const std::size_t e = m_base + event.end;
    switch (event.kind) {
    case EventKind::Start:
        start_element(event, s);
        break;
    case EventKind::End:
        end_element(event, e);
        break;
    case EventKind::Text:
        if (m_state.in_heading) {
            m_state.title_buffer += event.text;
            break;
        }
        m_state.content += event.text;
        cut_oversize(s);
        break;
    case EventKind::Code:
        (m_state.in_heading ? m_state.title_buffer : m_state.content) += "`" + event.text + "`";
        break;
    case EventKind::SoftBreak:
        (m_state.in_heading ? m_state.title_buffer : m_state.content) += ' ';
        break;
    case EventKind::HardBreak:
        (m_state.in_heading ? m_state.title_buffer : m_state.content) += '\n';
        break;
    // These add no text, but still move `previous_end` below.
    case EventKind::Html:
    case EventKind::Math:
    case EventKind::FootnoteReference:
    case EventKind::Rule:
        break;
    }
    // Set after the handlers, so a heading that starts flushes the text before it with the end of
    // the event before.
    m_state.previous_end = e;
}

void ChunkStream::finish()
{
    // The flush comes first because the last piece may still merge into the pending one.
    flush(m_state.kind, m_state.start, m_state.previous_end);
    if (m_state.pending) {
        m_chunks.push_back(std::move(*m_state.pending));
        m_state.pending.reset();
    }
}

void ChunkStream::start_element(const Event& event, std::size_t s)
{
    ChunkStreamState& st = m_state;
    switch (event.element) {
    case NodeKind::Heading:
        st.level = event.node->level;
        // Must run before the headings are popped: the gathered text belongs to the section that
        // is closing, and `flush` reads its path from them.
        if (!st.in_code)
            flush(st.kind, st.start, st.previous_end);
        st.title_buffer.clear();
        st.in_heading = true;
        // Keeps levels strictly rising: with 1, 2, 3 open, a new level 2 closes 3 and 2 and leaves
        // 1.
        while (!st.headings.empty() && st.headings.back().level >= st.level)
            st.headings.pop_back();
        st.kind = ChunkType::Heading;
        st.start = s;
        return;
    case NodeKind::CodeBlock:
        st.in_code = true;
        flush(st.kind, st.start, s);
        st.kind = ChunkType::Code;
        st.start = s;
        return;
    case NodeKind::List:
        // A list nested in one being gathered starts no piece, so its items follow the outer
        // item's text.
        if (st.kind == ChunkType::List || st.in_code)
            return;
        // A heading title just before the list counts as gathered text and becomes a piece of its
        // own, which `add_piece` may join with the list.
        if (!trim_white_space(st.content).empty()) {
            flush(st.kind, st.start, s);
            st.start = s;
        }
        st.kind = ChunkType::List;
        return;
    case NodeKind::Item:
        if (!st.in_code)
            st.content += "- ";
        return;
    default:
        return;
    }
}

void ChunkStream::end_element(const Event& event, std::size_t e)
{
    ChunkStreamState& st = m_state;
    switch (event.element) {
    case NodeKind::Heading:
        st.headings.push_back({st.level, std::string(trim_white_space(st.title_buffer))});
        // The title also opens the section's text, so a heading with nothing under it still yields
        // a piece.
        st.content += st.title_buffer;
        st.content += "\n\n";
        st.title_buffer.clear();
        st.in_heading = false;
        st.kind = ChunkType::Text;
        return;
    case NodeKind::CodeBlock:
        flush(ChunkType::Code, st.start, e);
        st.in_code = false;
        st.kind = ChunkType::Text;
        st.start = e;
        return;
    case NodeKind::List:
        if (st.in_code)
            return;
        // The kind is named outright because a code block or nested list inside this one has
        // already set `st.kind` back to Text.
        flush(ChunkType::List, st.start, e);
        st.kind = ChunkType::Text;
        st.start = e;
        return;
    case NodeKind::Item:
        if (!st.in_code)
            st.content += '\n';
        return;
    case NodeKind::Paragraph:
        if (!st.in_code && !st.in_heading)
            st.content += "\n\n";
        return;
    default:
        return;
    }
}

void ChunkStream::flush(ChunkType kind, std::size_t start, std::size_t end)
{
    if (trim_white_space(m_state.content).empty())
        return;
    add_piece(make_chunk(m_state.content, build_section_path(m_state.headings, m_title), kind, start, end));
    m_state.content.clear();
}

// At most one cut per text event, and only of running text: the part before the last sentence
// end within the budget becomes a piece; the rest waits for the next text event.
void ChunkStream::cut_oversize(std::size_t s)
{
    ChunkStreamState& st = m_state;
    // Text gathered as a list or as code is not cut here, so such pieces can exceed the maximum.
    if (st.kind != ChunkType::Text || st.in_code)
        return;
    if (estimate_tokens(st.content.size()) <= m_max_tokens)
        return;
    const std::size_t cut = find_sentence_cut(st.content, m_max_tokens);
    const std::string_view first = std::string_view(st.content).substr(0, cut);
    if (!trim_white_space(first).empty())
        add_piece(make_chunk(first, build_section_path(st.headings, m_title), ChunkType::Text, st.start, s));
    // The copy is complete before `content` is overwritten; `first` must not be used after this.
    st.content = std::string(trim_start_white_space(std::string_view(st.content).substr(cut)));
    st.start = s;
}

// Small pieces join the piece before them whatever its size; a piece of the minimum or more joins
// only a small pending piece, and only while the two stay within the maximum.
void ChunkStream::add_piece(Chunk piece)
{
    std::optional<Chunk>& pending = m_state.pending;
    // The merged chunk keeps the pending one's type, section path and start; only its end moves.
    const auto merge_into_pending = [&] {
        pending->content += "\n\n";
        pending->content += piece.content;
        pending->end_offset = piece.end_offset;
        pending->token_count = saturating_add(pending->token_count, piece.token_count);
    };
    // With a minimum of 100 and a maximum of 500, a piece of 50 joins a pending 480 (530 in all),
    // a piece of 120 joins a pending 60, but a piece of 460 pushes that 60 out.
    if (!pending) {
        pending = std::move(piece);
    } else if (piece.token_count < m_min_tokens) {
        merge_into_pending();
    } else if (pending->token_count < m_min_tokens &&
               saturating_add(pending->token_count, piece.token_count) <= m_max_tokens) {
        merge_into_pending();
    } else {
        m_chunks.push_back(std::move(*pending));
        pending = std::move(piece);
    }
}

// For characters of 1, 2, 4 and 1 bytes, the last but one beyond 0xFFFF, byte offsets 0, 1, 3, 7
// and 8 become 0, 1, 2, 4 and 5.
void Utf16Offsets::convert(std::string_view text, std::size_t base, std::uint64_t base_units)
{
    std::sort(m_offsets.begin(), m_offsets.end());
    m_offsets.erase(std::unique(m_offsets.begin(), m_offsets.end()), m_offsets.end());
    m_units.assign(m_offsets.size(), 0);
    std::size_t next = static_cast<std::size_t>(std::lower_bound(m_offsets.begin(), m_offsets.end(), base) -
                                                m_offsets.begin());
    std::uint64_t units = base_units;
    for (std::size_t pos = base; pos < text.size() && next < m_offsets.size();) {
        // An offset inside a multi-byte character gets the count after that character.
        while (next < m_offsets.size() && m_offsets[next] <= pos)
            m_units[next++] = units;
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            ++units;
            continue;
        }
        const utf8::DecodedChar decoded = utf8::decode_at(text, pos);
        // A decoded length of zero still advances one byte, or the loop would never end.
        pos += decoded.length == 0 ? 1 : decoded.length;
        // Code points above 0xFFFF take a surrogate pair; an invalid sequence counts as one unit.
        units += decoded.valid && decoded.code_point > 0xFFFF ? 2 : 1;
    }
    // Offsets at or past the end: the walk above reached the end, so `units` is the length.
    while (next < m_offsets.size())
        m_units[next++] = units;
}

// The offset must have been added before `convert` ran, since the search takes the nearest entry
// not below it without checking for a match.
std::uint64_t Utf16Offsets::units_of(std::size_t offset) const
{
    return m_units[static_cast<std::size_t>(std::lower_bound(m_offsets.begin(), m_offsets.end(), offset) -
                                            m_offsets.begin())];
}

} // namespace ostrel::indexing
