// A chunking from the middle against a chunking of the whole text: for a table of edits of a long
// note (LF and CRLF), for edits at the recorded points themselves, and for a chain of random edits,
// the old chunks kept around the edit and the new ones between them are exactly the whole text's
// chunks.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "indexing/chunking/chunk_markdown.hpp"
#include "indexing/chunking/incremental_chunking.hpp"
#include "indexing/long_note_edits.hpp"

namespace ostrel::indexing {
namespace {

const std::string kTitle = "Long note";

// The new body's chunks as the edit gives them: the old ones around it, those after it moved.
std::vector<Chunk> apply_edit(const std::vector<Chunk>& old_chunks, const ChunkingEdit& edit)
{
    std::vector<Chunk> chunks(old_chunks.begin(), old_chunks.begin() + static_cast<std::ptrdiff_t>(edit.first_chunk));
    chunks.insert(chunks.end(), edit.chunks.begin(), edit.chunks.end());
    for (std::size_t idx = edit.old_chunk_end; idx < old_chunks.size(); ++idx) {
        Chunk moved = old_chunks[idx];
        moved.start_offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(moved.start_offset) + edit.unit_shift);
        moved.end_offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(moved.end_offset) + edit.unit_shift);
        chunks.push_back(std::move(moved));
    }
    return chunks;
}

void expect_same_chunks(const std::vector<Chunk>& actual, const std::vector<Chunk>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t idx = 0; idx < actual.size(); ++idx) {
        SCOPED_TRACE("chunk " + std::to_string(idx));
        EXPECT_EQ(actual[idx].content, expected[idx].content);
        EXPECT_EQ(actual[idx].section_path, expected[idx].section_path);
        EXPECT_EQ(actual[idx].chunk_type, expected[idx].chunk_type);
        EXPECT_EQ(actual[idx].start_offset, expected[idx].start_offset);
        EXPECT_EQ(actual[idx].end_offset, expected[idx].end_offset);
        EXPECT_EQ(actual[idx].token_count, expected[idx].token_count);
        if (::testing::Test::HasFailure())
            return;
    }
}

// Chunks `body` from `previous`'s record, checks the result against a whole chunking, and gives
// the new body's chunking with its record for the next edit. `replaced_at_most` bounds the chunks
// made again (0: no bound).
RecordedChunking expect_edit_equals_whole(const RecordedChunking& previous, const std::string& body,
                                          std::size_t replaced_at_most)
{
    const std::vector<Chunk> whole = chunk_markdown(body, kChunkMaxTokens, kChunkMinTokens, kTitle);
    RecordedChunking next;
    next.chunks = whole;
    const std::optional<ChunkingEdit> edit = rechunk_markdown_edit(*previous.record, body, kTitle);
    if (!edit) {
        ADD_FAILURE() << "no chunking from the middle";
        return next;
    }
    expect_same_chunks(apply_edit(previous.chunks, *edit), whole);
    if (replaced_at_most > 0) {
        EXPECT_LE(edit->chunks.size(), replaced_at_most);
    }
    EXPECT_EQ(edit->record.chunk_count, whole.size());
    EXPECT_EQ(edit->record.body_size, body.size());
    next.record = edit->record;
    return next;
}

TEST(IncrementalChunking, AnEditGivesTheChunksOfTheWholeText)
{
    for (const bool crlf : {false, true}) {
        const std::string note = testing::long_note(400 * 1024, crlf);
        const RecordedChunking base = chunk_markdown_recorded(note, kTitle);
        ASSERT_TRUE(base.record);
        ASSERT_GT(base.record->snapshots.size(), 4u);
        expect_same_chunks(base.chunks, chunk_markdown(note, kChunkMaxTokens, kChunkMinTokens, kTitle));
        for (const testing::NoteEdit& edit : testing::note_edits(note)) {
            SCOPED_TRACE(edit.name + (crlf ? " (CRLF)" : ""));
            ASSERT_NE(edit.text, note);
            if (edit.name == "a reference definition") {
                // It changes how text anywhere reads: only a whole chunking can take it.
                EXPECT_FALSE(rechunk_markdown_edit(*base.record, edit.text, kTitle));
                continue;
            }
            const bool to_the_end = edit.name == "a code fence that never closes";
            expect_edit_equals_whole(base, edit.text, to_the_end ? 0 : base.chunks.size() / 3);
        }
        // Another title changes the path of the text under no heading: no record serves.
        EXPECT_FALSE(rechunk_markdown_edit(*base.record, note + "x\n", "Other"));
        // The same body gives every chunk as it was.
        const std::optional<ChunkingEdit> same = rechunk_markdown_edit(*base.record, note, kTitle);
        ASSERT_TRUE(same);
        EXPECT_TRUE(same->chunks.empty());
        EXPECT_EQ(same->first_chunk, base.chunks.size());
    }
}

void expect_edits_at_recorded_points(const std::string& note, const RecordedChunking& base);

// A body of terms each followed by a paragraph that is its definition line: every recorded point
// stands after a paragraph, half of them on a definition line.
std::string definitions_note(std::size_t bytes)
{
    std::string text;
    for (std::size_t n = 0; text.size() < bytes; ++n)
        text += "Term " + std::to_string(n) + "\n\n: the meaning of term " + std::to_string(n) + " in a few words.\n\n";
    return text;
}

TEST(IncrementalChunking, EditsAtTheRecordedPointsThemselves)
{
    for (const std::string& note : {testing::long_note(300 * 1024), definitions_note(300 * 1024)}) {
        const RecordedChunking base = chunk_markdown_recorded(note, kTitle);
        ASSERT_TRUE(base.record);
        expect_edits_at_recorded_points(note, base);
    }
}

void expect_edits_at_recorded_points(const std::string& note, const RecordedChunking& base)
{
    const std::vector<std::string> insertions = {"X", "\n", "# Heading here\n\n", "    code\n\n", "- item\n", "```\n"};
    for (std::size_t snapshot_idx = 1; snapshot_idx < base.record->snapshots.size(); snapshot_idx += 3) {
        const std::size_t at = base.record->snapshots[snapshot_idx].position;
        for (const std::string& insertion : insertions) {
            SCOPED_TRACE("point " + std::to_string(snapshot_idx) + ", inserted \"" + insertion + "\"");
            std::string edited = note;
            edited.insert(at, insertion);
            expect_edit_equals_whole(base, edited, 0);
            // The text of the point's line taken out, up to the next line.
            std::string cut = note;
            cut.erase(at, note.find('\n', at) + 1 - at);
            expect_edit_equals_whole(base, cut, 0);
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST(IncrementalChunking, AChainOfRandomEditsStaysEqualToWholeChunkings)
{
    const std::vector<std::string> pieces = {"word ", "\n\n", "# Title\n\n", "## Sub\n", "- item\n", "1. one\n",
                                             "```\n", "    indented\n", "> quote\n", "| a | b |\n|---|---|\n",
                                             "<div>\n", "Term\n\n: meaning\n", "$x$ ", "\r\n", "***\n", "===\n",
                                             "\xC3\xA9t\xC3\xA9 ", "\xF0\x9F\x98\x80 ", "text. More text. "};
    std::mt19937 random(20261216);
    std::string body = testing::long_note(400 * 1024);
    RecordedChunking current = chunk_markdown_recorded(body, kTitle);
    ASSERT_TRUE(current.record);
    for (int step = 0; step < 60; ++step) {
        std::size_t at = std::uniform_int_distribution<std::size_t>(0, body.size() - 1)(random);
        while (at > 0 && (static_cast<unsigned char>(body[at]) & 0xC0) == 0x80)
            --at; // on a character boundary
        if (random() % 3 == 0) {
            std::size_t length = std::uniform_int_distribution<std::size_t>(1, random() % 8 == 0 ? 20000 : 200)(random);
            length = std::min(length, body.size() - at);
            while (at + length < body.size() && (static_cast<unsigned char>(body[at + length]) & 0xC0) == 0x80)
                ++length;
            body.erase(at, length);
        } else {
            body.insert(at, pieces[random() % pieces.size()]);
        }
        SCOPED_TRACE("step " + std::to_string(step));
        current = expect_edit_equals_whole(current, body, 0);
        if (::testing::Test::HasFailure() || !current.record)
            return;
    }
}

} // namespace
} // namespace ostrel::indexing
