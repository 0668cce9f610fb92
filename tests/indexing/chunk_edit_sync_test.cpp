// A save after an edit of a long note, through the chunk store on a real database file: the sync
// that chunks only around the edit leaves the rows (ids, places, contents, paths, offsets, token
// counts, kinds) and gives the answer that a sync from the whole new text gives, for a table of
// edits, one after another, with LF and CRLF line ends.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "database/database.hpp"
#include "indexing/chunk_store/chunk_statements.hpp"
#include "indexing/chunk_store/chunk_sync.hpp"
#include "indexing/chunking/incremental_chunking.hpp"
#include "indexing/long_note_edits.hpp"
#include "support/database_probe.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::indexing {
namespace {

class ChunkEditSync : public ::testing::Test {
protected:
    ChunkEditSync()
    {
        ostrel::testing::require_vector_extension();
        m_db = ostrel::testing::open_or_die(m_home / "ostrel.db");
        for (const char* id : {"edited", "whole"})
            ostrel::testing::exec(*m_db, std::string("INSERT INTO document_index (id, file_path, file_name, file_hash, "
                                                     "file_size, file_modified_at, title, created_at, updated_at) "
                                                     "VALUES ('") + id + "', '/ws/" + id + ".md', 'n', 'h', 0, 't', "
                                                     "'Doc', 't', 't')");
    }

    // Each row by place, its id written as the place its row held after the first sync (or "new").
    std::vector<std::string> rows_of(const std::string& id, const std::map<std::int64_t, std::size_t>& origin)
    {
        std::vector<std::string> rows;
        const auto ids = ostrel::testing::column(*m_db, "SELECT id FROM chunks WHERE document_id = '" + id +
                                                            "' ORDER BY chunk_index, id");
        const auto values = ostrel::testing::column(
            *m_db, "SELECT chunk_index || ' ' || content_hash || ' ' || section_path || ' ' || start_offset || ' ' || "
                   "end_offset || ' ' || token_count || ' ' || chunk_type FROM chunks WHERE document_id = '" +
                       id + "' ORDER BY chunk_index, id");
        for (std::size_t idx = 0; idx < ids.size(); ++idx)
            rows.push_back(name_of(std::stoll(ids[idx]), origin) + " " + values[idx]);
        return rows;
    }

    static std::string name_of(std::int64_t id, const std::map<std::int64_t, std::size_t>& origin)
    {
        const auto found = origin.find(id);
        return found == origin.end() ? "new" : "was " + std::to_string(found->second);
    }

    static std::vector<std::string> names_of(const std::vector<std::int64_t>& ids,
                                             const std::map<std::int64_t, std::size_t>& origin)
    {
        std::vector<std::string> names;
        for (std::int64_t id : ids)
            names.push_back(name_of(id, origin));
        return names;
    }

    std::map<std::int64_t, std::size_t> places(const std::string& id)
    {
        std::map<std::int64_t, std::size_t> origin;
        const auto ids = ostrel::testing::column(*m_db, "SELECT id FROM chunks WHERE document_id = '" + id +
                                                            "' ORDER BY chunk_index");
        for (std::size_t idx = 0; idx < ids.size(); ++idx)
            origin[std::stoll(ids[idx])] = idx;
        return origin;
    }

    ChunkSyncResult sync(const std::string& id, const std::string& text)
    {
        auto synced = sync_document_chunks(*m_db, id, text, "Doc");
        EXPECT_TRUE(synced) << synced.error().message();
        return synced ? *synced : ChunkSyncResult{};
    }

    // The sync from the whole text, as it was before edits were written: every chunk matched
    // against every row.
    ChunkSyncResult sync_whole(const std::string& id, const std::string& text)
    {
        auto index = load_chunk_hash_index(*m_db, id);
        EXPECT_TRUE(index);
        auto synced = write_chunk_sync(*m_db, id, chunk_file_text(text, "Doc"), *index, std::nullopt);
        EXPECT_TRUE(synced) << synced.error().message();
        return synced ? *synced : ChunkSyncResult{};
    }

    ostrel::testing::TempDir m_home;
    std::shared_ptr<Database> m_db;
};

TEST_F(ChunkEditSync, RowsAndAnswerAreThoseOfASyncFromTheWholeText)
{
    for (const bool crlf : {false, true}) {
        const std::string note = "---\nid: x\n---\n" + ostrel::testing::long_note(400 * 1024, crlf);
        for (const ostrel::testing::NoteEdit& edit : ostrel::testing::note_edits(note)) {
            SCOPED_TRACE(edit.name + (crlf ? " (CRLF)" : ""));
            // Both documents start from the note, each with a sync of its own.
            ostrel::testing::exec(*m_db, "DELETE FROM chunks");
            sync("edited", note);
            sync("whole", note);
            const auto edited_origin = places("edited");
            const auto whole_origin = places("whole");

            const std::size_t edits_before = edit_syncs();
            const ChunkSyncResult by_edit = sync("edited", edit.text);
            const bool whole_only = edit.name == "a reference definition";
            EXPECT_EQ(edit_syncs(), edits_before + (whole_only ? 0 : 1));
            const ChunkSyncResult by_whole = sync_whole("whole", edit.text);

            EXPECT_EQ(rows_of("edited", edited_origin), rows_of("whole", whole_origin));
            EXPECT_EQ(names_of(by_edit.unchanged_ids, edited_origin), names_of(by_whole.unchanged_ids, whole_origin));
            EXPECT_EQ(names_of(by_edit.deleted_ids, edited_origin), names_of(by_whole.deleted_ids, whole_origin));
            EXPECT_EQ(by_edit.new_ids.size(), by_whole.new_ids.size());
            EXPECT_EQ(by_edit.total_chunks, by_whole.total_chunks);

            // Undoing the edit is an edit again (what the first one left is what it remembers),
            // and once more the whole text's sync; saving the same text again writes nothing.
            const std::size_t undo_before = edit_syncs();
            sync("edited", note);
            EXPECT_EQ(edit_syncs(), undo_before + (whole_only ? 0 : 1));
            sync_whole("whole", note);
            EXPECT_EQ(rows_of("edited", edited_origin), rows_of("whole", whole_origin));
            const ChunkSyncResult again = sync("edited", note);
            EXPECT_TRUE(again.new_ids.empty() && again.deleted_ids.empty());
            if (HasFailure())
                return;
        }
    }
}

// Rows written by anyone but a sync since the last one: the edit is declined and the whole text
// synced, so the rows are still those of a sync from the whole text.
TEST_F(ChunkEditSync, RowsChangedByAnotherWriterAreSyncedFromTheWholeText)
{
    const std::string note = ostrel::testing::long_note(400 * 1024);
    const std::string edited = ostrel::testing::note_edits(note)[1].text;
    sync("edited", note);
    sync("whole", note);
    ostrel::testing::exec(*m_db, "DELETE FROM chunks WHERE id = (SELECT MAX(id) FROM chunks WHERE document_id = "
                                 "'edited')");
    ostrel::testing::exec(*m_db, "DELETE FROM chunks WHERE id = (SELECT MAX(id) FROM chunks WHERE document_id = "
                                 "'whole')");
    const auto edited_origin = places("edited");
    const auto whole_origin = places("whole");
    const std::size_t edits_before = edit_syncs();
    sync("edited", edited);
    EXPECT_EQ(edit_syncs(), edits_before);
    sync_whole("whole", edited);
    EXPECT_EQ(rows_of("edited", edited_origin), rows_of("whole", whole_origin));
}

// Chunks of equal content claim the rows of their content in order: a copy added between two
// that stand ahead of and behind the edit moves the claim of the one behind, and one taken out
// moves it back.
TEST_F(ChunkEditSync, ACopyOfAChunkThatStandsElsewhereClaimsAsInAWholeSync)
{
    // A code chunk of the maximum, alone: a paragraph of the minimum or more follows it.
    const std::string block = "```\n" + std::string(2000, 'x') + "\n```\n\n" +
                              "A paragraph after the copy, the same each time, long enough to stand as a piece of "
                              "its own in the chunking and so to close the chunk of the code before it, which it does when it "
                              "counts fifty tokens or more: two hundred bytes of text.\n\n";
    const std::string note = ostrel::testing::long_note(400 * 1024);
    const std::size_t quarter = note.find("# Part ", note.size() / 4);
    const std::size_t middle = note.find("# Part ", note.size() / 2);
    const std::size_t late = note.find("# Part ", note.size() * 3 / 4);
    const std::string base = note.substr(0, quarter) + block + note.substr(quarter, late - quarter) + block +
                             note.substr(late);
    const std::size_t base_middle = middle + block.size();
    const std::string copied = base.substr(0, base_middle) + block + base.substr(base_middle);
    const std::string steps[] = {copied, base, copied + "# End\n\nText.\n"};
    sync("edited", base);
    sync("whole", base);
    const auto edited_origin = places("edited");
    const auto whole_origin = places("whole");
    for (const std::string& text : steps) {
        const ChunkSyncResult by_edit = sync("edited", text);
        const ChunkSyncResult by_whole = sync_whole("whole", text);
        EXPECT_EQ(rows_of("edited", edited_origin), rows_of("whole", whole_origin));
        EXPECT_EQ(names_of(by_edit.unchanged_ids, edited_origin), names_of(by_whole.unchanged_ids, whole_origin));
        EXPECT_EQ(names_of(by_edit.deleted_ids, edited_origin), names_of(by_whole.deleted_ids, whole_origin));
    }
}

// Notes synced side by side, as a first index syncs them, may share one commit; each still
// remembers its own sync, so the next save of each chunks only around its edit.
TEST_F(ChunkEditSync, SyncsSideBySideEachRememberTheirOwn)
{
    constexpr std::size_t kNotes = 6;
    // Long enough for a sync to keep the record that a save after an edit starts from.
    const std::string note = ostrel::testing::long_note(2 * kRecordedChunkingMinBytes);
    const std::string edited = ostrel::testing::note_edits(note)[1].text;
    std::vector<std::string> ids;
    for (std::size_t n = 0; n < kNotes; ++n) {
        ids.push_back("side-" + std::to_string(n));
        ostrel::testing::exec(*m_db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_size, "
                                     "file_modified_at, title, created_at, updated_at) VALUES ('" +
                                         ids.back() + "', '/ws/" + ids.back() + ".md', 'n', 'h', 0, 't', 'Doc', 't', 't')");
    }
    std::atomic<std::size_t> ready = 0;
    std::vector<std::thread> syncs;
    for (const std::string& id : ids)
        syncs.emplace_back([&, id] {
            ++ready;
            while (ready < kNotes)
                std::this_thread::yield();
            sync(id, note);
        });
    for (auto& thread : syncs)
        thread.join();

    const std::size_t edits_before = edit_syncs();
    for (const std::string& id : ids)
        sync(id, edited);
    EXPECT_EQ(edit_syncs(), edits_before + kNotes);
}

} // namespace
} // namespace ostrel::indexing
