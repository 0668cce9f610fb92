#pragma once

// The Markdown chunker as a stream (chunk_markdown.hpp describes the rules): events go in one at a
// time, merged chunks come out as soon as the merging lets them go. Everything the chunker knows
// between two events is one value, `ChunkStreamState`, so a long text can be chunked again from
// the middle: from a state taken at a point where the parse of the text after it does not depend
// on the text before it (incremental_chunking.hpp).
//
// Offsets in the state and in the chunks that come out are byte offsets into the body; they
// become UTF-16 offsets afterwards (`Utf16Offsets`).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "indexing/chunking/chunk.hpp"
#include "markdown/markdown_events.hpp"

namespace ostrel::indexing {

struct OpenHeading {
    std::uint8_t level = 0;
    std::string title;
    bool operator==(const OpenHeading&) const = default;
};

struct ChunkStreamState {
    // The chunker's working state.
    std::vector<OpenHeading> headings;
    std::string title_buffer;
    std::string content;
    ChunkType kind = ChunkType::Text;
    std::size_t start = 0;
    bool in_heading = false;
    bool in_code = false;
    std::uint8_t level = 2;
    std::size_t previous_end = 0;
    // The merging's piece waiting for the next one.
    std::optional<Chunk> pending;
};

class ChunkStream {
public:
    ChunkStream(std::uint64_t max_tokens, std::uint64_t min_tokens, std::string_view title,
                ChunkStreamState state = {});

    // Events of a parse of the body's stretch from `base` on: their offsets count from there.
    void set_base(std::size_t base) { m_base = base; }
    void handle(const markdown::Event& event);
    // The end of the text: the last piece is cut and the waiting one comes out.
    void finish();

    const ChunkStreamState& state() const { return m_state; }
    // The chunks that came out so far, in order, with byte offsets.
    std::vector<Chunk>& chunks() { return m_chunks; }

private:
    void start_element(const markdown::Event& event, std::size_t s);
    void end_element(const markdown::Event& event, std::size_t e);
    void flush(ChunkType kind, std::size_t start, std::size_t end);
    void cut_oversize(std::size_t s);
    void add_piece(Chunk piece);

    std::uint64_t m_max_tokens;
    std::uint64_t m_min_tokens;
    std::string_view m_title;
    std::size_t m_base = 0;
    ChunkStreamState m_state;
    std::vector<Chunk> m_chunks;
};

// UTF-16 offsets for byte offsets of a text, found in one walk: `add` every byte offset that is
// wanted, then `convert` walks the text from `base` (whose UTF-16 offset is `base_units`) and
// `units_of` answers for any offset added. Offsets before `base` are not for it to answer.
class Utf16Offsets {
public:
    void add(std::size_t offset) { m_offsets.push_back(offset); }
    void convert(std::string_view text, std::size_t base = 0, std::uint64_t base_units = 0);
    std::uint64_t units_of(std::size_t offset) const;

private:
    std::vector<std::size_t> m_offsets;
    std::vector<std::uint64_t> m_units;
};

} // namespace ostrel::indexing
