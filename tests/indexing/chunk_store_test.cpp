// The chunk store on a real database file: the sync by content hash, the playbook exclusion, the
// cached hash check, and chunk_document through the dispatcher with its refusals.

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "commands/indexing.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "indexing/chunk_store/chunk_hash_check.hpp"
#include "indexing/chunk_store/chunk_statements.hpp"
#include "indexing/chunk_store/chunk_sync.hpp"
#include "shell/app.hpp"
#include "support/database_probe.hpp"
#include "support/dispatch_call.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::indexing {
namespace {

using testing::TempDir;

// A paragraph of about `tokens` tokens that no other paragraph equals.
std::string paragraph(const std::string& word, int tokens)
{
    std::string text;
    // The loop stops at the first whole word that reaches the size, so the result is never shorter
    // than asked. For "alpha" and 80 it adds 54 words of 6 characters, 324 in all, and the ending
    // makes 328, or 82 tokens. The tests rely on such a paragraph being large enough to stay a
    // chunk of its own.
    while (static_cast<int>(text.size()) < tokens * 4)
        text += word + " ";
    return text + "end.";
}

// Gives each test a fresh home folder with a real database file, and an App and a Dispatcher
// working on that same database. Tests either call the chunk functions directly on m_db or go
// through call() as a command with JSON arguments. Either way they read the resulting rows back
// with plain SQL, so both the returned ids and the stored state are checked.
class ChunkStore : public ::testing::Test {
protected:
    ChunkStore()
    {
        testing::require_vector_extension();
        m_db = testing::open_or_die(m_home / "ostrel.db");
        AppPaths paths;
        paths.data_dir = m_home.path();
        paths.config_dir = m_home / "config";
        m_app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{},
                                      std::filesystem::current_path());
        // The app gets the database the test already holds, so a row added through m_db is seen by
        // a dispatched command.
        m_app->services().manage(m_db);
        CommandHandlers handlers;
        // The handlers have to be bound before the map is moved into the dispatcher below.
        bind_indexing_commands(handlers);
        m_dispatcher = std::make_unique<Dispatcher>(*m_app, std::move(handlers));
    }
    ~ChunkStore() override
    {
        // The dispatcher was built on *m_app, so it has to go before the app does.
        m_dispatcher.reset();
        m_app.reset();
    }

    // Only the id, path and title matter to these tests; the other columns get fillers. The fatal
    // checks return from this helper alone, so a test goes on after a failed insert. The lock is
    // held until the helper returns, and the statement, declared after it, is destroyed first.
    void add_document(const std::string& id, const std::string& path, const std::string& title = "Doc")
    {
        auto locked = m_db->lock();
        auto insert = locked->prepare(
            "INSERT INTO document_index (id, file_path, file_name, file_hash, file_size, file_modified_at, title, "
            "created_at, updated_at) VALUES (?1, ?2, 'n', 'h', 0, 't', ?3, 't', 't')");
        ASSERT_TRUE(insert) << insert.error().message();
        ASSERT_TRUE(insert->bind_all(id, path, title));
        auto done = insert->execute();
        ASSERT_TRUE(done) << done.error().message();
    }

    // Uses the title "Doc" throughout. An error is recorded as a test failure and answered with an
    // empty result, so the caller's later checks can still run. A test that expects an error calls
    // sync_document_chunks itself.
    ChunkSyncResult sync(const std::string& id, const std::string& text)
    {
        auto synced = sync_document_chunks(*m_db, id, text, "Doc");
        EXPECT_TRUE(synced) << synced.error().message();
        return synced ? *synced : ChunkSyncResult{};
    }

    // Writes a vector of 1024 components, all 0.5, as JSON text, to match the width of the table.
    // The values are never compared; tests only ask whether the row is still there.
    void add_vector(std::int64_t chunk_id)
    {
        std::string zeros = "[";
        for (int idx = 0; idx < 1024; ++idx)
            zeros += idx ? ",0.5" : "0.5";
        testing::exec(*m_db, "INSERT INTO vec_chunks_1024 (chunk_id, embedding) VALUES (" + std::to_string(chunk_id) +
                                 ", '" + zeros + "]')");
    }

    // Asks the vector table directly, without a join to chunks, so a vector left behind by a
    // deleted chunk would still be counted.
    std::int64_t vectors_of(std::int64_t chunk_id)
    {
        return testing::scalar(*m_db, "SELECT COUNT(*) FROM vec_chunks_1024 WHERE chunk_id = " + std::to_string(chunk_id));
    }

    testing::Answer call(const std::string& command, const nlohmann::json& args)
    {
        return testing::dispatch_and_wait(*m_dispatcher, command, args);
    }

    // Members are destroyed in reverse order, so the home folder outlives the database opened
    // inside it.
    TempDir m_home;
    std::shared_ptr<Database> m_db;
    std::unique_ptr<App> m_app;
    std::unique_ptr<Dispatcher> m_dispatcher;
};

TEST_F(ChunkStore, AOneParagraphEditKeepsEveryRowButOne)
{
    add_document("d1", "/ws/d1.md");
    const std::string one = paragraph("alpha", 80), two = paragraph("beta", 80), three = paragraph("gamma", 80);
    const auto text = [&](const std::string& middle) {
        // Only the middle section varies, so an edit changes one chunk's content and moves the
        // offsets of the one after it.
        return "---\nid: d1\n---\n# One\n\n" + one + "\n\n# Two\n\n" + middle + "\n\n# Three\n\n" + three + "\n";
    };
    const ChunkSyncResult first = sync("d1", text(two));
    // Fatal because the ids are used by position below: 0, 1 and 2 are the sections One, Two and
    // Three in document order.
    ASSERT_EQ(first.new_ids.size(), 3u);
    EXPECT_TRUE(first.unchanged_ids.empty());
    // Each row gets a vector so that the edit below can show which vectors are removed with their
    // chunks and which survive.
    for (std::int64_t id : first.new_ids)
        add_vector(id);

    const ChunkSyncResult again = sync("d1", text(two));
    EXPECT_EQ(again.unchanged_ids, first.new_ids);
    EXPECT_TRUE(again.new_ids.empty() && again.deleted_ids.empty());

    const ChunkSyncResult edited = sync("d1", text(paragraph("delta", 80)));
    // The first and third rows keep their ids, and with them their vectors, so only the edited
    // section would need a new embedding.
    EXPECT_EQ(edited.unchanged_ids, (std::vector<std::int64_t>{first.new_ids[0], first.new_ids[2]}));
    EXPECT_EQ(edited.deleted_ids, std::vector<std::int64_t>{first.new_ids[1]});
    ASSERT_EQ(edited.new_ids.size(), 1u);
    EXPECT_EQ(edited.total_chunks, 3u);
    EXPECT_EQ(vectors_of(first.new_ids[1]), 0);
    EXPECT_EQ(vectors_of(first.new_ids[0]), 1);
    // Read by chunk_index, the row inserted last stands in the middle: the position comes from the
    // text, not from the id.
    EXPECT_EQ(testing::column(*m_db, "SELECT id FROM chunks WHERE document_id = 'd1' ORDER BY chunk_index"),
              (std::vector<std::string>{std::to_string(first.new_ids[0]), std::to_string(edited.new_ids[0]),
                                        std::to_string(first.new_ids[2])}));

    // Moving a section keeps its row; only its position and offsets follow.
    const ChunkSyncResult moved =
        sync("d1", "# Three\n\n" + three + "\n\n# One\n\n" + one + "\n\n# Two\n\n" + paragraph("delta", 80) + "\n");
    EXPECT_TRUE(moved.new_ids.empty() && moved.deleted_ids.empty());
    // Three was the last section and is now the first. The row keeps its id while its index goes
    // from 2 to 0, and its offset becomes 0 because this text has no front matter and opens with
    // that heading.
    EXPECT_EQ(testing::scalar(*m_db, "SELECT chunk_index FROM chunks WHERE id = " + std::to_string(first.new_ids[2])), 0);
    EXPECT_EQ(testing::scalar(*m_db, "SELECT start_offset FROM chunks WHERE id = " + std::to_string(first.new_ids[2])), 0);
}

// A sync of the text the last sync stored is answered without chunking; whatever another writer
// did to the rows in between, the rows end as a sync from nothing would leave them.
TEST_F(ChunkStore, TheSameTextAgainAfterAnotherWriterLeavesTheRowsOfAFreshSync)
{
    const std::string one = paragraph("alpha", 80), two = paragraph("beta", 80);
    const std::string text = one + "\n\n# Two\n\n" + two + "\n";
    // The same chunks' contents at other offsets and under another title (with it, another
    // section path for the text before the first heading).
    const std::string moved = "\n\n\n\n" + one + "\n\n# Two\n\n" + two + "\n";
    // Joins the compared columns into one string per row. The id is left out, since rows that had
    // to be inserted again may have other ids and still be right. A NULL in any column would turn
    // the whole string into NULL, so no column can be lost unnoticed.
    const std::string rows_sql = "SELECT chunk_index || ' ' || content_hash || ' ' || section_path || ' ' || "
                                 "start_offset || ' ' || end_offset || ' ' || token_count FROM chunks "
                                 "WHERE document_id = 'd1' ORDER BY chunk_index";
    add_document("d1", "/ws/d1.md");
    sync("d1", text);
    // The rows of the first sync into an empty table are the reference for every case below.
    const std::vector<std::string> fresh = testing::column(*m_db, rows_sql);
    ASSERT_EQ(fresh.size(), 2u);

    struct Case {
        const char* name;
        std::function<void()> other_writer;
    };
    const std::vector<Case> cases = {
        {"nothing in between", [] {}},
        {"every row deleted", [&] { ASSERT_TRUE(delete_document_chunks(*m_db, "d1")); }},
        // Deleting the rows and inserting the moved text's takes the same ids again.
        {"re-chunked from other text", [&] { ASSERT_TRUE(rechunk_document(*m_db, "d1", moved, "Other")); }},
        {"synced from other text", [&] { ASSERT_TRUE(sync_document_chunks(*m_db, "d1", moved, "Other")); }},
        {"rows moved to another document", [&] {
             // The chunks can only be moved to a document that exists, because document_id is a
             // foreign key. Afterwards d1 has no rows although its text was just synced, so the
             // next sync has to insert both again.
             add_document("d2", "/ws/d2.md");
             testing::exec(*m_db, "UPDATE chunks SET document_id = 'd2' WHERE document_id = 'd1'");
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Puts the rows back to this text at the start of each round, so that every writer acts
        // right after a sync that stored it, whatever the case before did.
        sync("d1", text);
        each.other_writer();
        const ChunkSyncResult again = sync("d1", text);
        EXPECT_EQ(again.total_chunks, 2u);
        // Each chunk is reported once, as kept or as new. How many fall on either side depends on
        // the case, so only the sum is fixed.
        EXPECT_EQ(again.unchanged_ids.size() + again.new_ids.size(), 2u);
        EXPECT_EQ(testing::column(*m_db, rows_sql), fresh);
        // When nothing was inserted, unchanged_ids has to name the stored rows in chunk order.
        EXPECT_EQ(testing::column(*m_db, "SELECT id FROM chunks WHERE document_id = 'd1' ORDER BY chunk_index"),
                  [&] {
                      std::vector<std::string> ids;
                      for (std::int64_t id : again.unchanged_ids)
                          ids.push_back(std::to_string(id));
                      return again.new_ids.empty() ? ids : testing::column(*m_db, "SELECT id FROM chunks WHERE "
                                                                                  "document_id = 'd1' ORDER BY chunk_index");
                  }());
        // One more sync finds nothing to change, so the repair above left a stable state.
        const ChunkSyncResult unchanged = sync("d1", text);
        EXPECT_TRUE(unchanged.new_ids.empty() && unchanged.deleted_ids.empty());
        EXPECT_EQ(unchanged.unchanged_ids.size(), 2u);
    }
}

TEST_F(ChunkStore, EqualChunksClaimOneRowEach)
{
    add_document("d1", "/ws/d1.md");
    // 400 characters are 100 tokens, enough for two such blocks to stay separate chunks instead of
    // merging into one.
    const std::string block = "```\n" + std::string(400, 'x') + "\n```\n\n";
    const ChunkSyncResult first = sync("d1", block);
    ASSERT_EQ(first.new_ids.size(), 1u);
    const ChunkSyncResult doubled = sync("d1", block + block);
    // Both chunks of the doubled text have the same hash, but a stored row can be claimed only
    // once. The first takes the existing row, the second gets a new one, and the total is 2.
    EXPECT_EQ(doubled.unchanged_ids, first.new_ids);
    EXPECT_EQ(doubled.new_ids.size(), 1u);
    EXPECT_EQ(doubled.total_chunks, 2u);
}

TEST_F(ChunkStore, FrontMatterOnlyDeletesEveryRowEvenWhenTheVectorTableIsGone)
{
    add_document("d1", "/ws/d1.md");
    const ChunkSyncResult first = sync("d1", "# A\n\n" + paragraph("alpha", 80) + "\n\n# B\n\n" + paragraph("beta", 80));
    ASSERT_EQ(first.new_ids.size(), 2u);
    // A vector table that does not exist: its delete fails, the sync goes on and commits.
    testing::exec(*m_db, "UPDATE settings SET value = 'vec_chunks_7' WHERE key = 'active_vec_table'");
    // With the front matter removed no text is left, which here means that all stored chunks go.
    // Their ids are compared as sets, so the order of deletion is left open.
    const ChunkSyncResult emptied = sync("d1", "---\nid: d1\n---\n");
    EXPECT_EQ(std::set<std::int64_t>(emptied.deleted_ids.begin(), emptied.deleted_ids.end()),
              std::set<std::int64_t>(first.new_ids.begin(), first.new_ids.end()));
    EXPECT_EQ(emptied.total_chunks, 0u);
    EXPECT_EQ(testing::scalar(*m_db, "SELECT COUNT(*) FROM chunks"), 0);
}

TEST_F(ChunkStore, APlaybookKeepsNoChunksAndNoVectors)
{
    // The upper-case ending shows that a playbook is recognised by its path whatever the case of
    // the letters.
    add_document("p1", "/ws/Contract.PLAYBOOK.MD");
    // The chunk is planted by hand, since a sync of a playbook stores none. It stands for rows
    // that were there before the sync.
    testing::exec(*m_db, "INSERT INTO chunks (document_id, chunk_index, content, content_hash) VALUES ('p1', 0, 'x', 'h')");
    const std::int64_t chunk_id = testing::scalar(*m_db, "SELECT id FROM chunks");
    add_vector(chunk_id);
    testing::exec(*m_db, "INSERT INTO chunk_embeddings (chunk_id, model_id, vec_table) VALUES (" +
                             std::to_string(chunk_id) + ", 1, 'vec_chunks_1024')");
    const ChunkSyncResult synced = sync("p1", "# Positions\n\nText.\n");
    // The planted row is removed but not reported: deleted_ids stays empty, and the table counts
    // below are what show the deletion.
    EXPECT_TRUE(synced.new_ids.empty() && synced.unchanged_ids.empty() && synced.deleted_ids.empty());
    EXPECT_EQ(synced.total_chunks, 0u);
    EXPECT_EQ(testing::scalar(*m_db, "SELECT COUNT(*) FROM chunks"), 0);
    EXPECT_EQ(vectors_of(chunk_id), 0);
}

TEST_F(ChunkStore, ASyncWithoutAnIndexRowWritesNothing)
{
    auto synced = sync_document_chunks(*m_db, "missing", "Some text.\n", "Doc");
    ASSERT_FALSE(synced);
    // The message is SQLite's own, passed on unchanged. The text would give a chunk, but its
    // document_id has no row in document_index to refer to.
    EXPECT_EQ(synced.error().message(), "FOREIGN KEY constraint failed");
    EXPECT_EQ(testing::scalar(*m_db, "SELECT COUNT(*) FROM chunks"), 0);
}

TEST_F(ChunkStore, TheHashCheckChunksOnlyForANewTextOrTitle)
{
    add_document("d1", "/ws/d1.md");
    const std::string text = "# A\n\n" + paragraph("alpha", 80) + "\n";
    sync("d1", text);
    // Drops what is remembered for d1, so the first comparison below has to chunk the text.
    forget_chunk_hashes("d1");
    // The counter is read first and only its growth is checked, so earlier calls do not matter.
    const std::size_t before = chunk_hash_check_chunkings();
    EXPECT_TRUE(compare_chunk_hashes(*m_db, "d1", text, "Doc").value());
    EXPECT_TRUE(compare_chunk_hashes(*m_db, "d1", text, "Doc").value());
    // Two equal questions cost one chunking; the second is answered from the remembered hashes.
    EXPECT_EQ(chunk_hash_check_chunkings(), before + 1);
    // Another title forces a new chunking, yet the answer stays true, because the text opens with
    // a heading and its chunk is the same under either title.
    EXPECT_TRUE(compare_chunk_hashes(*m_db, "d1", text, "Other title").value());
    EXPECT_EQ(chunk_hash_check_chunkings(), before + 2);
    forget_chunk_hashes("d1");
    // The added paragraph changes the chunk's content, so its hash no longer matches the stored
    // row.
    EXPECT_FALSE(compare_chunk_hashes(*m_db, "d1", text + "\nMore.\n", "Doc").value());
    EXPECT_EQ(chunk_hash_check_chunkings(), before + 3);
}

TEST_F(ChunkStore, ChunkDocumentThroughTheDispatcher)
{
    const std::filesystem::path file = m_home.write("ws/note.md", "---\nid: d1\n---\nIntro text.\n\n# Terms\n\nNet 30.\n");
    add_document("d1", file.string(), "Note");
    // This document has an index row but no file, while p1 gets a real file below, so that its
    // empty answer cannot come from a failed read.
    add_document("gone", (m_home / "ws/gone.md").string());
    add_document("p1", (m_home / "ws/x.PLAYBOOK.md").string());
    m_home.write("ws/x.PLAYBOOK.md", "# P\n\nText.\n");

    const testing::Answer answer = call("chunk_document", {{"documentId", "d1"}});
    ASSERT_TRUE(answer.ok) << answer.refusal();
    ASSERT_EQ(answer.value.size(), 1u);
    const nlohmann::json& row = answer.value[0];
    std::vector<std::string> keys;
    // The key order is read from a default chunk as ordered_json, since a plain json object sorts
    // its keys and would not show the order written.
    const nlohmann::ordered_json blank = to_json(DocumentChunk{});
    for (const auto& item : blank.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "documentId", "chunkIndex", "content", "contentHash", "tokenCount",
                                              "startOffset", "endOffset", "sectionPath", "chunkType", "createdAt"}));
    // Both sections are small and merge into one chunk. It takes the path of its first piece,
    // which stands before any heading, hence the title "Note".
    EXPECT_EQ(row["content"], "Intro text.\n\nTerms\n\nNet 30.");
    EXPECT_EQ(row["sectionPath"], "Note");
    EXPECT_EQ(row["chunkType"], "text");
    EXPECT_EQ(row["chunkIndex"], 0);
    // Offsets count from the text after the front matter: the intro is at 0 here, though it starts
    // at 15 in the file.
    EXPECT_EQ(row["startOffset"], 0);
    EXPECT_TRUE(row["createdAt"].is_null());
    EXPECT_EQ(row["contentHash"].get<std::string>().size(), 64u);

    testing::LogCapture logs;
    // A file that cannot be read is no refusal: the command succeeds with an empty array, and only
    // the log tells why.
    const testing::Answer missing = call("chunk_document", {{"documentId", "gone"}});
    ASSERT_TRUE(missing.ok) << missing.refusal();
    EXPECT_EQ(missing.value, nlohmann::json::array());
    // The expected text ends at the colon because the reason that follows is left unchecked.
    EXPECT_TRUE(logs.contains("Failed to read file " + (m_home / "ws/gone.md").string() + " for document gone: "));
    EXPECT_TRUE(logs.contains("Document gone has no content to chunk"));
    EXPECT_EQ(testing::scalar(*m_db, "SELECT COUNT(*) FROM chunks WHERE document_id = 'd1'"), 1);

    const testing::Answer playbook = call("chunk_document", {{"documentId", "p1"}});
    ASSERT_TRUE(playbook.ok) << playbook.refusal();
    EXPECT_EQ(playbook.value, nlohmann::json::array());

    struct Refusal {
        nlohmann::json args;
        std::string text;
    };
    // An unknown id is refused with the text of the failed lookup, while a missing key is refused
    // as an invalid argument that names both key and command.
    const Refusal refusals[] = {
        {{{"documentId", "nope"}}, "Document not found in index: Query returned no rows"},
        {nlohmann::json::object(),
         "invalid args `documentId` for command `chunk_document`: command chunk_document missing required key documentId"},
    };
    for (const Refusal& refusal : refusals) {
        const testing::Answer refused = call("chunk_document", refusal.args);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.refusal(), refusal.text);
    }
}

} // namespace
} // namespace ostrel::indexing
