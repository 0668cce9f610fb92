#pragma once

// Chunking a long body again after an edit, from the middle, with the very chunks a chunking of
// the whole body gives (chunk_markdown.hpp).
//
// Why it can be done. The parse of a body restarts cleanly at a top-level block that begins a line
// at its first column with a printable ASCII character, after a blank line: there the parser has
// nothing open that the line could continue (a code fence or an HTML block would have taken the
// line, a list item or a block quote would have made the block theirs), so the blocks from there
// on are those of a parse of the rest of the body alone. The event stream adds one thing from
// before: whether a paragraph ended just before (`markdown::EventsFollow`). Two things reach
// across the whole body: link reference definitions and footnote definitions ("[x]: ..." and
// "[^x]: ..."); a body with "]:" anywhere keeps no record and is always chunked whole.
//
// What a chunking keeps. At such restart points, about every `kSnapshotSpacing` bytes, the
// chunker's whole state (`ChunkStreamState`) and how many chunks came out before it, and the
// SHA-256 of the body between one point and the next.
//
// What an edit costs. The stretches before the first one that differs and after the last one that
// differs (shifted by the change of length) are known to be equal by their hashes. The body is
// parsed and chunked again from the last point before the change (one stretch before it, so that
// the restart point's own line is known to be unchanged), a window at a time, until it reaches a
// recorded point after the change where the chunker's state equals the recorded one, with every
// offset in it at the same distance behind the point and inside the unchanged rest. From there the
// chunking of the new body goes on exactly as the old one did: the old chunks after that point are
// the new ones, moved by the change of length. When no such point comes, it runs to the end.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "indexing/chunking/chunk.hpp"
#include "indexing/chunking/chunk_stream.hpp"
#include "markdown/markdown_events.hpp"

namespace ostrel::indexing {

// Bodies at least this long keep a record; shorter ones chunk whole in a few milliseconds.
inline constexpr std::size_t kRecordedChunkingMinBytes = 256 * 1024;
// The distance between two recorded points, at least.
inline constexpr std::size_t kSnapshotSpacing = 16 * 1024;
// A state holding more text than this is not recorded (a run of small pieces merging into one
// chunk of the whole body, say): such a point would cost more to keep than a chunking from the
// point before it.
inline constexpr std::size_t kMaxSnapshotText = 64 * 1024;

struct ChunkingSnapshot {
    std::size_t position = 0;       // byte offset of the restart point in the body
    std::uint64_t units = 0;        // its UTF-16 offset
    std::size_t chunks_before = 0;  // chunks that came out before it
    markdown::EventsFollow follows = markdown::EventsFollow::Nothing;
    ChunkStreamState state;         // byte offsets, all at or before `position`
    // The UTF-16 offsets of the state's byte offsets, by byte offset.
    std::vector<std::pair<std::size_t, std::uint64_t>> state_units;
    std::string segment_hash;       // SHA-256 of the body from here to the next point or the end
};

// What a chunking of one body leaves for chunking it again.
struct ChunkingRecord {
    std::string title;
    std::size_t body_size = 0;
    std::size_t chunk_count = 0;
    std::vector<ChunkingSnapshot> snapshots; // the first at 0, ascending
    // The bytes of text the snapshots hold, for a cache to weigh what it keeps.
    std::size_t weight() const;
};

struct RecordedChunking {
    std::vector<Chunk> chunks;            // exactly chunk_markdown(body, 500, 50, title)
    std::optional<ChunkingRecord> record; // none for a short body or one with "]:"
};

// The chunks of `body` with the sizes every caller uses, and the record for chunking it again.
RecordedChunking chunk_markdown_recorded(std::string_view body, std::string_view title);

// The chunks of a new body as a change of the old body's chunks: the old chunks before
// `first_chunk` and from `old_chunk_end` on stay (those after moved by `unit_shift` UTF-16 units and
// by the change in the number of chunks), the ones between are replaced by `chunks`.
struct ChunkingEdit {
    std::size_t first_chunk = 0;
    std::size_t old_chunk_end = 0;
    std::vector<Chunk> chunks; // UTF-16 offsets
    std::int64_t unit_shift = 0;
    // The body is the old one byte for byte: every old chunk stays, and the old record serves on
    // (`record` is then left empty).
    bool body_unchanged = false;
    ChunkingRecord record;     // for the new body
};

// The new body's chunks from the old body's record, or none when the record cannot serve (another
// title, "]:" in the new body, a body below the recorded size); the caller then chunks whole.
std::optional<ChunkingEdit> rechunk_markdown_edit(const ChunkingRecord& old, std::string_view body,
                                                  std::string_view title);

} // namespace ostrel::indexing
