// Embedding on open of an editor-only document, on a real database file with the build's
// llama-server on the tiny model: what success, a text with nothing to chunk and a time-out (the
// server stopped with SIGSTOP, the limit shortened) leave in the tables and the log, that the
// abandoned work stores nothing once it ends, and that an id whose row belongs to a file is left
// alone.

#include <csignal>
#include <thread>

#include "database/neighbours/embedding_rollback.hpp"

#include "indexing/embed_on_open.hpp"
#include "indexing/index_workspace.hpp"
#include "util/content_hash.hpp"

namespace ostrel {
namespace {

using nlohmann::json;
using testing::column;
using testing::exec;
using testing::scalar;

const std::string kDraft = "---\ntitle: Draft\n---\n# Scope\n\nThe supplier maintains the software for two years "
                           "after delivery and answers support requests within one working day. Updates are "
                           "installed in the maintenance window agreed with the customer, and every update is "
                           "tested on a copy of the customer's system first.\n\n# Fees\n\nThe "
                           "maintenance fee is paid yearly in advance. It rises with the consumer price index, "
                           "at most once a year, and the supplier announces each rise three months ahead. A "
                           "customer who ends the contract gets back the fee paid for the months left.\n";

class EmbedOnOpen : public testing::IndexWorkspace {
protected:
    EmbedOnOpen() { use_tiny_embedding_model(); }

    void embed(const std::string& id, const std::string& content,
               std::chrono::milliseconds limit = indexing::kEmbedOnOpenLimit)
    {
        indexing::embed_document_on_open(harness.app, *db, id, "virtual://" + id, content, "Draft " + id, limit);
    }

    // Rows of the document in every table embedding on open writes.
    std::vector<std::int64_t> footprint(const std::string& id)
    {
        const std::string chunks = "(SELECT id FROM chunks WHERE document_id = '" + id + "')";
        return {scalar(*db, "SELECT COUNT(*) FROM document_index WHERE id = '" + id + "'"),
                scalar(*db, "SELECT COUNT(*) FROM chunks WHERE document_id = '" + id + "'"),
                scalar(*db, "SELECT COUNT(*) FROM chunk_embeddings WHERE chunk_id IN " + chunks),
                scalar(*db, "SELECT COUNT(*) FROM vec_chunks_64")};
    }
};

TEST_F(EmbedOnOpen, ABufferIsIndexedChunkedAndEmbedded)
{
    // A row of this id without chunks: updated, keeping its path, file name and creation time.
    exec(*db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title, created_at) "
              "VALUES ('draft-1', 'virtual://first-name', 'First', 'old', '2020-01-01', 'Old', '2020-01-01 00:00:00')");
    EXPECT_EQ(indexing::document_has_chunks(*db, "draft-1"), false);
    embed("draft-1", kDraft);

    const std::size_t words = 94; // the runs between white space, front matter included
    EXPECT_EQ(footprint("draft-1"), (std::vector<std::int64_t>{1, 2, 2, 2}));
    EXPECT_EQ(indexing::document_has_chunks(*db, "draft-1"), true);
    EXPECT_EQ(column(*db, "SELECT file_path || '|' || file_name || '|' || title || '|' || file_size || '|' || "
                          "word_count || '|' || index_status || '|' || embed_status || '|' || created_at || '|' || "
                          "file_hash || '|' || "
                          "(last_embedded_at IS NOT NULL) FROM document_index"),
              std::vector<std::string>{"virtual://first-name|First|Draft draft-1|" + std::to_string(kDraft.size()) +
                                       "|" + std::to_string(words) + "|indexed|embedded|2020-01-01 00:00:00|" + sha256_hex(kDraft) + "|1"});
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunk_embeddings WHERE model_id = 3 AND vec_table = 'vec_chunks_64'"), 2);
    EXPECT_EQ(scalar(*db, "SELECT value FROM indexing_stats WHERE key = 'total_chunks'"), 2);
    EXPECT_EQ(harness.events->payloads("indexing:document-embedded"), std::vector<json>{"draft-1"});
    EXPECT_TRUE(logs.contains("ostrel_lib::services::embed_on_open: [EmbedOnOpen] indexed ephemeral doc draft-1 from "
                              "buffer: 2 chunks embedded in "));
}

TEST_F(EmbedOnOpen, NothingToChunkAndFilesRowsLeaveNothingBehind)
{
    // Only front matter: no chunks, the row just written goes again.
    embed("draft-2", "---\ntitle: Empty\n---\n");
    EXPECT_EQ(footprint("draft-2"), (std::vector<std::int64_t>{0, 0, 0, 0}));
    EXPECT_TRUE(logs.contains("[EmbedOnOpen] failed for draft-2 — rolling back (semantic recall degrades to "
                              "unindexed): buffer produced no chunks"));

    // An id whose row belongs to a file (not chunked yet, a job waiting) keeps it all.
    exec(*db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES "
              "('doc-file', '/w/a.md', 'a.md', 'h', 't', 'A');"
              "INSERT INTO indexing_queue (document_id, operation) VALUES ('doc-file', 'chunk')");
    embed("doc-file", kDraft);
    EXPECT_EQ(column(*db, "SELECT file_path || ' ' || file_hash || ' ' || title FROM document_index"),
              std::vector<std::string>{"/w/a.md h A"});
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunks"), 0);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM indexing_queue"), 1);
    EXPECT_TRUE(logs.contains("[EmbedOnOpen] skipped for doc-file"));

    // A path that is not editor-only is not embedded along this path.
    indexing::embed_document_on_open(harness.app, *db, "draft-3", "/w/b.md", kDraft, "Draft");
    EXPECT_EQ(footprint("draft-3"), (std::vector<std::int64_t>{0, 0, 0, 0}));

    // Another row holds the path: refused by the unique path, and that row stays.
    exec(*db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES "
              "('draft-other', 'virtual://taken', 'T', 'h', 't', 'T')");
    indexing::embed_document_on_open(harness.app, *db, "draft-4", "virtual://taken", kDraft, "Draft");
    EXPECT_EQ(footprint("draft-4"), (std::vector<std::int64_t>{0, 0, 0, 0}));
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM document_index WHERE id = 'draft-other'"), 1);
    EXPECT_TRUE(logs.contains("[EmbedOnOpen] failed for draft-4 — rolling back (semantic recall degrades to "
                              "unindexed): UNIQUE constraint failed: document_index.file_path"));
    EXPECT_TRUE(harness.events->payloads("indexing:document-embedded").empty());
}

TEST_F(EmbedOnOpen, ATimeOutRollsBackAndTheAbandonedWorkStoresNothing)
{
    // The server runs (started by a first embedding), then is stopped mid-life.
    embed("draft-1", kDraft);
    ASSERT_EQ(footprint("draft-1"), (std::vector<std::int64_t>{1, 2, 2, 2}));
    auto engine = harness.app.services().try_get<engine::EmbeddingEngineHandle>();
    const auto pid = engine->running_pid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(*pid, SIGSTOP), 0);

    embed("draft-5", kDraft, std::chrono::milliseconds(500));
    EXPECT_TRUE(logs.contains("[EmbedOnOpen] timed out after 0.5s for draft-5 — rolling back (will retry next turn)"));
    EXPECT_EQ(footprint("draft-5"), (std::vector<std::int64_t>{0, 0, 0, 2}));

    ::kill(*pid, SIGCONT);
    ASSERT_TRUE(eventually([&] { return logs.contains("[EmbedOnOpen] abandoned embedding of draft-5 ended"); }));
    EXPECT_EQ(footprint("draft-5"), (std::vector<std::int64_t>{0, 0, 0, 2}));
    EXPECT_EQ(harness.events->payloads("indexing:document-embedded"), std::vector<json>{"draft-1"});

    // The next turn tries again and succeeds.
    embed("draft-5", kDraft);
    EXPECT_EQ(footprint("draft-5"), (std::vector<std::int64_t>{1, 2, 2, 4}));
}

TEST_F(EmbedOnOpen, ADraftDiscardedWhileItIsEmbeddedLeavesNothing)
{
    embed("draft-1", kDraft);
    auto engine = harness.app.services().try_get<engine::EmbeddingEngineHandle>();
    const auto pid = engine->running_pid();
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(*pid, SIGSTOP), 0);

    // The turn's job waits at the stopped server with its row and chunks written; the draft is
    // discarded meanwhile, then the server goes on.
    std::thread turn([&] { embed("draft-6", kDraft); });
    const bool chunked = eventually([&] { return footprint("draft-6")[1] == 2; });
    rollback_embed_on_open(*db, "draft-6");
    ::kill(*pid, SIGCONT);
    turn.join();
    ASSERT_TRUE(chunked);

    EXPECT_EQ(footprint("draft-6"), (std::vector<std::int64_t>{0, 0, 0, 2}));
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunk_embeddings"), 2);
    EXPECT_TRUE(logs.contains("[EmbedOnOpen] draft-6 was discarded mid-embed — rolling back") ||
                logs.contains("[EmbedOnOpen] failed for draft-6"));
    EXPECT_EQ(harness.events->payloads("indexing:document-embedded"), std::vector<json>{"draft-1"});
}

} // namespace
} // namespace ostrel
