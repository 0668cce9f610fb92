#include "indexing/chunking/incremental_chunking.hpp"

#include <algorithm>

#include "indexing/chunking/chunk_markdown.hpp"
#include "markdown/markdown.hpp"
#include "util/content_hash.hpp"

namespace ostrel::indexing {

namespace {

using markdown::Event;
using markdown::EventKind;
using markdown::EventsFollow;
using markdown::NodeKind;

// The chunker's parse; a metadata block is one only at the very start of the body.
markdown::ParseOptions chunk_parse_options(bool at_body_start)
{
    markdown::ParseOptions options = markdown::ParseOptions::all_extensions();
    options.math_in_paragraphs = true;
    options.metadata_blocks = at_body_start;
    return options;
}

// Link reference and footnote definitions change how text anywhere in the body reads.
bool has_definitions(std::string_view body)
{
    return body.find("]:") != std::string_view::npos;
}

// A top-level block may start here such that the parse of the body from here on is that of the rest
// alone: the line begins with a printable ASCII character (no indentation, no byte-order mark) and
// the line before it is blank.
bool is_restart_point(std::string_view body, std::size_t at)
{
    if (at == 0 || at >= body.size() || body[at - 1] != '\n')
        return false;
    const auto first = static_cast<unsigned char>(body[at]);
    if (first <= 0x20 || first >= 0x7F)
        return false;
    for (std::size_t pos = at - 1; pos > 0; --pos) {
        const char c = body[pos - 1];
        if (c == '\n')
            return true;
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    }
    return true;
}

// The offset of the block whose first event this is, when it is a top-level block.
std::optional<std::size_t> top_block_start(const Event& event, const markdown::Node*& last_top)
{
    const markdown::Node* node = event.node;
    if (node == nullptr || node->parent != 0 || node == last_top)
        return std::nullopt;
    last_top = node;
    return node->start;
}

EventsFollow follows_before(const std::vector<Event>& events, std::size_t event_idx)
{
    if (event_idx == 0)
        return EventsFollow::Nothing;
    const Event& before = events[event_idx - 1];
    return before.kind == EventKind::End && before.element == NodeKind::Paragraph ? EventsFollow::Paragraph
                                                                                   : EventsFollow::Nothing;
}

std::vector<std::size_t> state_offsets(const ChunkStreamState& state)
{
    std::vector<std::size_t> offsets{state.start, state.previous_end};
    if (state.pending) {
        offsets.push_back(state.pending->start_offset);
        offsets.push_back(state.pending->end_offset);
    }
    return offsets;
}

std::size_t state_text(const ChunkStreamState& state)
{
    std::size_t bytes = state.content.size() + state.title_buffer.size();
    for (const OpenHeading& heading : state.headings)
        bytes += heading.title.size();
    if (state.pending)
        bytes += state.pending->content.size() + state.pending->section_path.size();
    return bytes;
}

ChunkingSnapshot take_snapshot(std::size_t position, const ChunkStreamState& state, std::size_t chunks_before,
                               EventsFollow follows)
{
    ChunkingSnapshot snapshot;
    snapshot.position = position;
    snapshot.chunks_before = chunks_before;
    snapshot.follows = follows;
    snapshot.state = state;
    return snapshot;
}

// The snapshot's UTF-16 offsets from a walk that was given its byte offsets.
void fill_units(ChunkingSnapshot& snapshot, const auto& units_of)
{
    snapshot.units = units_of(snapshot.position);
    snapshot.state_units.clear();
    for (std::size_t offset : state_offsets(snapshot.state))
        snapshot.state_units.emplace_back(offset, units_of(offset));
    std::sort(snapshot.state_units.begin(), snapshot.state_units.end());
}

void fill_segment_hashes(std::vector<ChunkingSnapshot>& snapshots, std::size_t from, std::size_t to,
                         std::string_view body)
{
    for (std::size_t idx = from; idx < to; ++idx) {
        const std::size_t end = idx + 1 < snapshots.size() ? snapshots[idx + 1].position : body.size();
        snapshots[idx].segment_hash = sha256_hex(body.substr(snapshots[idx].position, end - snapshots[idx].position));
    }
}

// Whether a chunker in `state` at `at` of the new body goes on exactly as it did from the recorded
// point: the same text and flags, and every offset at the same distance behind the point, inside
// the part of the old body that is unchanged (from `unchanged_from` on).
bool resumes_as(const ChunkStreamState& state, std::size_t at, const ChunkingSnapshot& recorded,
                std::size_t unchanged_from)
{
    const ChunkStreamState& old = recorded.state;
    const auto same_distance = [&](std::size_t offset, std::size_t old_offset) {
        return old_offset >= unchanged_from && old_offset <= recorded.position && offset <= at &&
               at - offset == recorded.position - old_offset;
    };
    // `level` is not compared: every heading sets it before it is read.
    if (state.headings != old.headings || state.title_buffer != old.title_buffer || state.content != old.content ||
        state.kind != old.kind || state.in_heading != old.in_heading || state.in_code != old.in_code ||
        !same_distance(state.start, old.start) || !same_distance(state.previous_end, old.previous_end) ||
        state.pending.has_value() != old.pending.has_value())
        return false;
    if (!state.pending)
        return true;
    const Chunk& pending = *state.pending;
    const Chunk& old_pending = *old.pending;
    return pending.content == old_pending.content && pending.section_path == old_pending.section_path &&
           pending.chunk_type == old_pending.chunk_type && pending.token_count == old_pending.token_count &&
           same_distance(pending.start_offset, old_pending.start_offset) &&
           same_distance(pending.end_offset, old_pending.end_offset);
}

void shift_snapshot(ChunkingSnapshot& snapshot, std::int64_t bytes, std::int64_t units, std::int64_t chunks)
{
    const auto move = [](auto value, std::int64_t by) {
        return static_cast<decltype(value)>(static_cast<std::int64_t>(value) + by);
    };
    snapshot.position = move(snapshot.position, bytes);
    snapshot.units = move(snapshot.units, units);
    snapshot.chunks_before = move(snapshot.chunks_before, chunks);
    ChunkStreamState& state = snapshot.state;
    state.start = move(state.start, bytes);
    state.previous_end = move(state.previous_end, bytes);
    if (state.pending) {
        state.pending->start_offset = move(state.pending->start_offset, bytes);
        state.pending->end_offset = move(state.pending->end_offset, bytes);
    }
    for (auto& [offset, offset_units] : snapshot.state_units) {
        offset = move(offset, bytes);
        offset_units = move(offset_units, units);
    }
}

// Where a chunking from the middle stands between two windows.
struct RunPoint {
    std::size_t position = 0;
    ChunkStreamState state;
    std::size_t chunks_before = 0;
    EventsFollow follows = EventsFollow::Nothing;
};

} // namespace

std::size_t ChunkingRecord::weight() const
{
    std::size_t bytes = sizeof(ChunkingRecord) + title.size();
    for (const ChunkingSnapshot& snapshot : snapshots)
        bytes += sizeof(ChunkingSnapshot) + state_text(snapshot.state) + snapshot.segment_hash.size();
    return bytes;
}

RecordedChunking chunk_markdown_recorded(std::string_view body, std::string_view title)
{
    const bool recording = body.size() >= kRecordedChunkingMinBytes && !has_definitions(body);
    const markdown::Document document = markdown::parse(body, chunk_parse_options(true));
    const std::vector<Event> events = markdown::document_events(document);
    ChunkStream stream(kChunkMaxTokens, kChunkMinTokens, title);
    ChunkingRecord record;
    record.snapshots.push_back(take_snapshot(0, stream.state(), 0, EventsFollow::Nothing));
    const markdown::Node* last_top = nullptr;
    for (std::size_t event_idx = 0; event_idx < events.size(); ++event_idx) {
        const Event& event = events[event_idx];
        if (recording) {
            if (const auto start = top_block_start(event, last_top);
                start && *start - record.snapshots.back().position >= kSnapshotSpacing &&
                is_restart_point(body, *start) && state_text(stream.state()) <= kMaxSnapshotText)
                record.snapshots.push_back(take_snapshot(*start, stream.state(), stream.chunks().size(),
                                                         follows_before(events, event_idx)));
        }
        stream.handle(event);
    }
    stream.finish();

    RecordedChunking out;
    out.chunks = std::move(stream.chunks());
    Utf16Offsets offsets;
    for (const Chunk& chunk : out.chunks) {
        offsets.add(chunk.start_offset);
        offsets.add(chunk.end_offset);
    }
    if (recording) {
        for (const ChunkingSnapshot& snapshot : record.snapshots) {
            offsets.add(snapshot.position);
            for (std::size_t offset : state_offsets(snapshot.state))
                offsets.add(offset);
        }
    }
    offsets.convert(body);
    for (Chunk& chunk : out.chunks) {
        chunk.start_offset = offsets.units_of(chunk.start_offset);
        chunk.end_offset = offsets.units_of(chunk.end_offset);
    }
    if (!recording)
        return out;
    const auto units_of = [&](std::size_t offset) { return offsets.units_of(offset); };
    for (ChunkingSnapshot& snapshot : record.snapshots)
        fill_units(snapshot, units_of);
    fill_segment_hashes(record.snapshots, 0, record.snapshots.size(), body);
    record.title = std::string(title);
    record.body_size = body.size();
    record.chunk_count = out.chunks.size();
    out.record = std::move(record);
    return out;
}

namespace {

// The recorded points of the old body held against the new one: the point the chunking restarts
// from (in the stretches, from one point to the next, that are the same from the start) and the
// first of the stretches that are the same from the end, shifted by the change of length.
struct Alignment {
    std::size_t restart = 0;
    std::size_t suffix_from = 0;
    std::int64_t delta = 0; // the new body's length less the old one's
};

std::size_t segment_end(const ChunkingRecord& old, std::size_t idx)
{
    return idx + 1 < old.snapshots.size() ? old.snapshots[idx + 1].position : old.body_size;
}

// The recorded point's place in the new body, when what follows it is unchanged.
std::size_t shifted_position(const ChunkingRecord& old, std::size_t idx, std::int64_t delta)
{
    return static_cast<std::size_t>(static_cast<std::int64_t>(old.snapshots[idx].position) + delta);
}

// How many stretches, from the first, the new body has unchanged.
std::size_t unchanged_prefix(const ChunkingRecord& old, std::string_view body)
{
    std::size_t matched = 0;
    while (matched < old.snapshots.size()) {
        const std::size_t start = old.snapshots[matched].position;
        const std::size_t end = segment_end(old, matched);
        if (end > body.size() || sha256_hex(body.substr(start, end - start)) != old.snapshots[matched].segment_hash)
            break;
        ++matched;
    }
    return matched;
}

// The first of the stretches that the new body has unchanged at its end (shifted by `delta`), all
// of them after the restart point; the number of points when none is.
std::size_t unchanged_suffix(const ChunkingRecord& old, std::string_view body, std::size_t restart, std::int64_t delta)
{
    const std::vector<ChunkingSnapshot>& recorded = old.snapshots;
    std::size_t suffix_from = recorded.size();
    while (suffix_from > restart + 1) {
        const std::size_t idx = suffix_from - 1;
        const std::int64_t moved = static_cast<std::int64_t>(recorded[idx].position) + delta;
        if (moved <= static_cast<std::int64_t>(recorded[restart].position))
            break;
        const std::size_t length = segment_end(old, idx) - recorded[idx].position;
        if (sha256_hex(body.substr(static_cast<std::size_t>(moved), length)) != recorded[idx].segment_hash)
            break;
        --suffix_from;
    }
    return suffix_from;
}

// Where a window of at least `window` bytes from `from` ends: at the first point of the unchanged
// end past it that starts a line of the new body, or at the body's end.
std::size_t window_end(const ChunkingRecord& old, std::string_view body, const Alignment& alignment, std::size_t from,
                       std::size_t window)
{
    for (std::size_t idx = alignment.suffix_from; idx < old.snapshots.size(); ++idx) {
        const std::size_t at = shifted_position(old, idx, alignment.delta);
        if (at >= from + window && body[at - 1] == '\n')
            return at;
    }
    return body.size();
}

// Whether the chunking, in `state` at the restart point `at` of the new body with `follows` before
// it, joins the old one again at the recorded point `candidate`: the point moved to `at`, the same
// events stand before it and a chunker goes on from it as it did. `unchanged_from` is where the
// unchanged end starts in the old body.
bool joins_at(const ChunkingRecord& old, const Alignment& alignment, std::size_t candidate,
              const ChunkStreamState& state, std::size_t at, EventsFollow follows, std::size_t unchanged_from)
{
    if (candidate >= old.snapshots.size() || shifted_position(old, candidate, alignment.delta) != at)
        return false;
    const ChunkingSnapshot& recorded = old.snapshots[candidate];
    return recorded.follows == follows && resumes_as(state, at, recorded, unchanged_from);
}

// The chunking of the new body from the restart point on.
struct Rechunked {
    std::vector<Chunk> chunks;             // byte offsets, until convert_to_units gives them in UTF-16 units
    std::vector<ChunkingSnapshot> fresh;   // the points passed on the way, after the restart point
    std::optional<std::size_t> resync;     // the recorded point the chunking joined again
};

// Chunks the new body from the restart point, a window at a time (twice as long each time the
// window ends before a point where the chunking joins the old one again), until it joins a
// recorded point that goes on as it did, or reaches the end. A window that ends without joining
// keeps what was chunked up to its last restart point and goes on from there.
Rechunked rechunk_from(const ChunkingRecord& old, std::string_view body, std::string_view title,
                       const Alignment& alignment)
{
    const std::size_t count = old.snapshots.size();
    const std::size_t unchanged_from =
        alignment.suffix_from < count ? old.snapshots[alignment.suffix_from].position : old.body_size;
    const ChunkingSnapshot& start_snapshot = old.snapshots[alignment.restart];
    const std::size_t restart_position = start_snapshot.position;

    Rechunked out;
    RunPoint from{restart_position, start_snapshot.state, start_snapshot.chunks_before, start_snapshot.follows};
    std::size_t next_candidate = alignment.suffix_from; // the first recorded point not before the walk
    std::size_t window = 2 * kSnapshotSpacing;
    for (;;) {
        const std::size_t end = window_end(old, body, alignment, from.position, window);
        const std::string_view text = body.substr(from.position, end - from.position);
        const markdown::Document document = markdown::parse(text, chunk_parse_options(from.position == 0));
        const std::vector<Event> events = markdown::document_events(document, from.follows);
        ChunkStream stream(kChunkMaxTokens, kChunkMinTokens, title, from.state);
        stream.set_base(from.position);
        const markdown::Node* last_top = nullptr;
        std::optional<RunPoint> last_point;
        std::size_t last_point_chunks = 0;
        for (std::size_t event_idx = 0; event_idx < events.size() && !out.resync; ++event_idx) {
            const Event& event = events[event_idx];
            const auto start = top_block_start(event, last_top);
            const std::size_t at = start ? from.position + *start : 0;
            if (start && at > from.position && is_restart_point(body, at)) {
                const EventsFollow follows = follows_before(events, event_idx);
                while (next_candidate < count && shifted_position(old, next_candidate, alignment.delta) < at)
                    ++next_candidate;
                if (joins_at(old, alignment, next_candidate, stream.state(), at, follows, unchanged_from)) {
                    out.resync = next_candidate;
                    break;
                }
                const std::size_t chunks_before = from.chunks_before + stream.chunks().size();
                last_point = RunPoint{at, stream.state(), chunks_before, follows};
                last_point_chunks = stream.chunks().size();
                const std::size_t last_snapshot = out.fresh.empty() ? restart_position : out.fresh.back().position;
                if (at - last_snapshot >= kSnapshotSpacing && state_text(stream.state()) <= kMaxSnapshotText)
                    out.fresh.push_back(take_snapshot(at, stream.state(), chunks_before, follows));
            }
            stream.handle(event);
        }
        if (out.resync) {
            std::move(stream.chunks().begin(), stream.chunks().end(), std::back_inserter(out.chunks));
            return out;
        }
        if (end == body.size()) {
            stream.finish();
            std::move(stream.chunks().begin(), stream.chunks().end(), std::back_inserter(out.chunks));
            return out;
        }
        if (last_point) {
            std::move(stream.chunks().begin(), stream.chunks().begin() + static_cast<std::ptrdiff_t>(last_point_chunks),
                      std::back_inserter(out.chunks));
            std::erase_if(out.fresh,
                          [&](const ChunkingSnapshot& snapshot) { return snapshot.position > last_point->position; });
            from = std::move(*last_point);
        }
        window *= 2;
    }
}

// The rechunked part's offsets in UTF-16 units, from a walk that starts at the restart point
// (`start`); what lies before it the restart state knew. The units of `resync_at`, or none when an
// offset before the point is not in its state, which cannot happen.
std::optional<std::uint64_t> convert_to_units(Rechunked& rechunked, std::string_view body,
                                              const ChunkingSnapshot& start, std::size_t resync_at)
{
    const std::size_t restart_position = start.position;
    Utf16Offsets offsets;
    for (const Chunk& chunk : rechunked.chunks) {
        offsets.add(chunk.start_offset);
        offsets.add(chunk.end_offset);
    }
    for (const ChunkingSnapshot& snapshot : rechunked.fresh) {
        offsets.add(snapshot.position);
        for (std::size_t offset : state_offsets(snapshot.state))
            offsets.add(offset);
    }
    offsets.add(resync_at);
    offsets.convert(body, restart_position, start.units);
    bool known = true;
    const auto units_of = [&](std::size_t offset) -> std::uint64_t {
        if (offset >= restart_position)
            return offsets.units_of(offset);
        const auto& earlier = start.state_units;
        const auto found = std::lower_bound(earlier.begin(), earlier.end(), std::make_pair(offset, std::uint64_t{0}));
        if (found == earlier.end() || found->first != offset) {
            known = false; // cannot happen: every offset before the point comes from its state
            return 0;
        }
        return found->second;
    };
    for (Chunk& chunk : rechunked.chunks) {
        chunk.start_offset = units_of(chunk.start_offset);
        chunk.end_offset = units_of(chunk.end_offset);
    }
    for (ChunkingSnapshot& snapshot : rechunked.fresh)
        fill_units(snapshot, units_of);
    if (!known)
        return std::nullopt;
    return units_of(resync_at);
}

// The edit of the old chunks and the new body's record: the points up to the restart point as
// recorded, the fresh ones, and those from the point the chunking joined again, shifted; the
// stretches from the restart point to the fresh points' end hashed again.
ChunkingEdit edit_of(const ChunkingRecord& old, std::string_view body, const Alignment& alignment, Rechunked rechunked,
                     std::uint64_t resync_units)
{
    const std::vector<ChunkingSnapshot>& recorded = old.snapshots;
    const std::optional<std::size_t> resync = rechunked.resync;
    ChunkingEdit edit;
    edit.first_chunk = recorded[alignment.restart].chunks_before;
    edit.old_chunk_end = resync ? recorded[*resync].chunks_before : old.chunk_count;
    const std::size_t new_chunk_end = edit.first_chunk + rechunked.chunks.size();
    edit.unit_shift =
        resync ? static_cast<std::int64_t>(resync_units) - static_cast<std::int64_t>(recorded[*resync].units) : 0;
    edit.chunks = std::move(rechunked.chunks);

    ChunkingRecord& record = edit.record;
    record.title = old.title;
    record.body_size = body.size();
    record.chunk_count = new_chunk_end + (old.chunk_count - edit.old_chunk_end);
    record.snapshots.assign(recorded.begin(), recorded.begin() + static_cast<std::ptrdiff_t>(alignment.restart + 1));
    std::move(rechunked.fresh.begin(), rechunked.fresh.end(), std::back_inserter(record.snapshots));
    const std::size_t rehash_to = record.snapshots.size();
    if (resync) {
        const std::int64_t chunk_shift =
            static_cast<std::int64_t>(new_chunk_end) - static_cast<std::int64_t>(edit.old_chunk_end);
        for (std::size_t idx = *resync; idx < recorded.size(); ++idx) {
            ChunkingSnapshot snapshot = recorded[idx];
            shift_snapshot(snapshot, alignment.delta, edit.unit_shift, chunk_shift);
            record.snapshots.push_back(std::move(snapshot));
        }
    }
    fill_segment_hashes(record.snapshots, alignment.restart, rehash_to, body);
    return edit;
}

} // namespace

std::optional<ChunkingEdit> rechunk_markdown_edit(const ChunkingRecord& old, std::string_view body,
                                                  std::string_view title)
{
    if (title != old.title || old.snapshots.empty() || body.size() < kRecordedChunkingMinBytes ||
        has_definitions(body))
        return std::nullopt;
    const std::size_t matched = unchanged_prefix(old, body);
    if (matched == old.snapshots.size() && body.size() == old.body_size) {
        ChunkingEdit unchanged;
        unchanged.first_chunk = unchanged.old_chunk_end = old.chunk_count;
        unchanged.body_unchanged = true;
        return unchanged;
    }
    // The restart point's own line lies in a stretch known to be unchanged (the first point needs
    // none: nothing stands before it).
    Alignment alignment;
    alignment.restart = matched == 0 ? 0 : matched - 1;
    alignment.delta = static_cast<std::int64_t>(body.size()) - static_cast<std::int64_t>(old.body_size);
    alignment.suffix_from = unchanged_suffix(old, body, alignment.restart, alignment.delta);

    Rechunked rechunked = rechunk_from(old, body, title, alignment);
    const std::size_t resync_at =
        rechunked.resync ? shifted_position(old, *rechunked.resync, alignment.delta) : body.size();
    const std::optional<std::uint64_t> resync_units =
        convert_to_units(rechunked, body, old.snapshots[alignment.restart], resync_at);
    if (!resync_units)
        return std::nullopt;
    return edit_of(old, body, alignment, std::move(rechunked), *resync_units);
}

} // namespace ostrel::indexing
