#include "indexing/chunking/chunk_markdown.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "markdown/markdown.hpp"
#include "markdown/markdown_events.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::indexing {

std::string_view chunk_type_name(ChunkType type)
{
    switch (type) {
    case ChunkType::Text: return "text";
    case ChunkType::Heading: return "heading";
    case ChunkType::Code: return "code";
    case ChunkType::List: return "list";
    }
    return "text";
}

std::uint64_t estimate_tokens(std::size_t bytes)
{
    const float estimate = std::ceil(static_cast<float>(bytes) * 0.25f);
    if (!(estimate >= 0.0f))
        return 0;
    if (estimate >= static_cast<float>(std::numeric_limits<std::uint64_t>::max()))
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(estimate);
}

namespace {

using markdown::Event;
using markdown::EventKind;
using markdown::NodeKind;

struct OpenHeading {
    std::uint8_t level = 0;
    std::string title;
};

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

// Offsets are byte offsets into the body until the end, when they become UTF-16 offsets.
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

class Chunker {
public:
    Chunker(std::uint64_t max_tokens, std::string_view title) : m_max_tokens(max_tokens), m_title(title) {}

    std::vector<Chunk> cut(std::string_view text)
    {
        markdown::ParseOptions options = markdown::ParseOptions::all_extensions();
        options.math_in_paragraphs = true;
        const markdown::Document document = markdown::parse(text, options);
        for (const Event& event : markdown::document_events(document)) {
            handle(event);
            m_previous_end = event.end;
        }
        flush(m_kind, m_start, m_previous_end);
        return std::move(m_pieces);
    }

private:
    void handle(const Event& event)
    {
        const std::size_t s = event.start;
        const std::size_t e = event.end;
        switch (event.kind) {
        case EventKind::Start:
            start_element(event, s);
            return;
        case EventKind::End:
            end_element(event, e);
            return;
        case EventKind::Text:
            if (m_in_heading) {
                m_title_buffer += event.text;
                return;
            }
            m_content += event.text;
            cut_oversize(s);
            return;
        case EventKind::Code:
            (m_in_heading ? m_title_buffer : m_content) += "`" + event.text + "`";
            return;
        case EventKind::SoftBreak:
            (m_in_heading ? m_title_buffer : m_content) += ' ';
            return;
        case EventKind::HardBreak:
            (m_in_heading ? m_title_buffer : m_content) += '\n';
            return;
        case EventKind::Html:
        case EventKind::Math:
        case EventKind::FootnoteReference:
        case EventKind::Rule:
            return;
        }
    }

    void start_element(const Event& event, std::size_t s)
    {
        switch (event.element) {
        case NodeKind::Heading:
            m_level = event.node->level;
            if (!m_in_code)
                flush(m_kind, m_start, m_previous_end);
            m_title_buffer.clear();
            m_in_heading = true;
            while (!m_headings.empty() && m_headings.back().level >= m_level)
                m_headings.pop_back();
            m_kind = ChunkType::Heading;
            m_start = s;
            return;
        case NodeKind::CodeBlock:
            m_in_code = true;
            flush(m_kind, m_start, s);
            m_kind = ChunkType::Code;
            m_start = s;
            return;
        case NodeKind::List:
            if (m_kind == ChunkType::List || m_in_code)
                return;
            if (!trim_white_space(m_content).empty()) {
                flush(m_kind, m_start, s);
                m_start = s;
            }
            m_in_code = false;
            m_kind = ChunkType::List;
            return;
        case NodeKind::Item:
            if (!m_in_code)
                m_content += "- ";
            return;
        default:
            return;
        }
    }

    void end_element(const Event& event, std::size_t e)
    {
        switch (event.element) {
        case NodeKind::Heading:
            m_headings.push_back({m_level, std::string(trim_white_space(m_title_buffer))});
            m_content += m_title_buffer;
            m_content += "\n\n";
            m_title_buffer.clear();
            m_in_heading = false;
            m_kind = ChunkType::Text;
            return;
        case NodeKind::CodeBlock:
            flush(ChunkType::Code, m_start, e);
            m_in_code = false;
            m_kind = ChunkType::Text;
            m_start = e;
            return;
        case NodeKind::List:
            if (m_in_code)
                return;
            flush(ChunkType::List, m_start, e);
            m_in_code = false;
            m_kind = ChunkType::Text;
            m_start = e;
            return;
        case NodeKind::Item:
            if (!m_in_code)
                m_content += '\n';
            return;
        case NodeKind::Paragraph:
            if (!m_in_code && !m_in_heading)
                m_content += "\n\n";
            return;
        default:
            return;
        }
    }

    void flush(ChunkType kind, std::size_t start, std::size_t end)
    {
        if (trim_white_space(m_content).empty())
            return;
        m_pieces.push_back(make_chunk(m_content, build_section_path(m_headings, m_title), kind, start, end));
        m_content.clear();
    }

    // At most one cut per text event, and only of running text: the part before the last sentence
    // end within the budget becomes a piece; the rest waits for the next text event.
    void cut_oversize(std::size_t s)
    {
        if (m_kind != ChunkType::Text || m_in_code)
            return;
        if (estimate_tokens(m_content.size()) <= m_max_tokens)
            return;
        const std::size_t cut = find_sentence_cut(m_content, m_max_tokens);
        const std::string_view first = std::string_view(m_content).substr(0, cut);
        if (!trim_white_space(first).empty())
            m_pieces.push_back(make_chunk(first, build_section_path(m_headings, m_title), ChunkType::Text, m_start, s));
        m_content = std::string(trim_start_white_space(std::string_view(m_content).substr(cut)));
        m_start = s;
    }

    std::uint64_t m_max_tokens;
    std::string_view m_title;
    std::vector<OpenHeading> m_headings;
    std::string m_title_buffer;
    std::string m_content;
    ChunkType m_kind = ChunkType::Text;
    std::size_t m_start = 0;
    bool m_in_heading = false;
    bool m_in_code = false;
    std::uint8_t m_level = 2;
    std::size_t m_previous_end = 0;
    std::vector<Chunk> m_pieces;
};

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Small pieces join the piece before them whatever its size; a piece of the minimum or more joins
// only a small pending piece, and only while the two stay within the maximum.
std::vector<Chunk> merge_pieces(std::vector<Chunk> pieces, std::uint64_t max_tokens, std::uint64_t min_tokens)
{
    std::vector<Chunk> merged;
    std::optional<Chunk> pending;
    const auto merge_into_pending = [&](Chunk& piece) {
        pending->content += "\n\n";
        pending->content += piece.content;
        pending->end_offset = piece.end_offset;
        pending->token_count = saturating_add(pending->token_count, piece.token_count);
    };
    for (Chunk& piece : pieces) {
        if (!pending) {
            pending = std::move(piece);
        } else if (piece.token_count < min_tokens) {
            merge_into_pending(piece);
        } else if (pending->token_count < min_tokens &&
                   saturating_add(pending->token_count, piece.token_count) <= max_tokens) {
            merge_into_pending(piece);
        } else {
            merged.push_back(std::move(*pending));
            pending = std::move(piece);
        }
    }
    if (pending)
        merged.push_back(std::move(*pending));
    return merged;
}

// One walk of the text turns every byte offset the chunks carry into a UTF-16 offset.
void convert_offsets(std::vector<Chunk>& chunks, std::string_view text)
{
    std::vector<std::uint64_t> offsets;
    offsets.reserve(chunks.size() * 2);
    for (const Chunk& chunk : chunks) {
        offsets.push_back(chunk.start_offset);
        offsets.push_back(chunk.end_offset);
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    std::vector<std::uint64_t> converted(offsets.size());
    std::size_t next = 0;
    std::uint64_t units = 0;
    for (std::size_t pos = 0; pos < text.size() && next < offsets.size();) {
        while (next < offsets.size() && offsets[next] <= pos)
            converted[next++] = units;
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            ++units;
            continue;
        }
        const utf8::DecodedChar decoded = utf8::decode_at(text, pos);
        pos += decoded.length == 0 ? 1 : decoded.length;
        units += decoded.valid && decoded.code_point > 0xFFFF ? 2 : 1;
    }
    // Offsets at or past the end: the walk above reached the end, so `units` is the length.
    while (next < offsets.size())
        converted[next++] = units;
    const auto lookup = [&](std::uint64_t offset) {
        return converted[static_cast<std::size_t>(std::lower_bound(offsets.begin(), offsets.end(), offset) -
                                                  offsets.begin())];
    };
    for (Chunk& chunk : chunks) {
        chunk.start_offset = lookup(chunk.start_offset);
        chunk.end_offset = lookup(chunk.end_offset);
    }
}

} // namespace

std::vector<Chunk> chunk_markdown(std::string_view text, std::uint64_t max_tokens, std::uint64_t min_tokens,
                                  std::string_view title)
{
    std::vector<Chunk> chunks = merge_pieces(Chunker(max_tokens, title).cut(text), max_tokens, min_tokens);
    if (!chunks.empty())
        convert_offsets(chunks, text);
    return chunks;
}

} // namespace ostrel::indexing
