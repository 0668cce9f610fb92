// A saved document's road through the index: notify_document_saved re-chunks it, queues one embed
// job, the running worker embeds it with the build's llama-server on the tiny model, and
// search_chunks finds it; an edit of one paragraph re-embeds only the new chunk. Beside it the
// reasons a save is skipped or refused, and index_document and reindex_document, all through
// the dispatcher with JSON arguments on a real database file and real files.

#include <sys/stat.h>

#include "indexing/index_workspace.hpp"

namespace ostrel {
namespace {

using nlohmann::json;
using testing::column;
using testing::exec;
using testing::scalar;

// Each section is long enough to be a chunk of its own.
const std::string kPayment = "# Payment\n\nThe buyer pays within thirty days of the invoice date. Late payment "
                             "carries interest at the statutory rate, and reminders are sent after seven and after "
                             "fourteen days. A disputed invoice is paid in the part that is not disputed.\n\n";
const std::string kTerms = kPayment + "# Delivery\n\nGoods are delivered to the address in the order. The risk "
                                      "passes to the buyer when the goods are handed over at that address, not "
                                      "before, and a delivery that is refused is stored at the buyer's cost.\n";
const std::string kTermsEdited = kPayment + "# Delivery\n\nGoods are collected by the buyer at the warehouse. The "
                                            "risk passes to the buyer when the goods leave the warehouse gate, and "
                                            "goods not collected within a month are stored at the buyer's cost.\n";

class DocumentIndexing : public testing::IndexWorkspace {
protected:
    // The text that stands for a stored chunk, as the embedding model saw it.
    std::string chunk_text(std::int64_t chunk_id)
    {
        return column(*db, "SELECT CASE WHEN ifnull(section_path, '') = '' THEN content ELSE '[Section: ' || "
                           "section_path || '] ' || content END FROM chunks WHERE id = " + std::to_string(chunk_id))
            .at(0);
    }
};

TEST_F(DocumentIndexing, ASavedDocumentIsEmbeddedByTheWorkerAndFoundBySearch)
{
    use_tiny_embedding_model();
    switch_indexing_on();
    const std::string path = add_document("doc-1", "terms.md", kTerms);
    EXPECT_EQ(harness.answer("start_indexing_worker"), nullptr);
    ASSERT_TRUE(eventually([&] { return worker->is_running(); }));

    EXPECT_EQ(harness.answer("notify_document_saved", {{"filePath", path}}), nullptr);
    ASSERT_TRUE(eventually([&] { return !harness.events->payloads("indexing:document-embedded").empty(); }));
    const std::int64_t chunks = scalar(*db, "SELECT COUNT(*) FROM chunks WHERE document_id = 'doc-1'");
    ASSERT_EQ(chunks, 2);
    EXPECT_TRUE(logs.contains("Document saved: " + path + " — 0 unchanged, 2 new, 0 deleted chunks"));
    EXPECT_EQ(column(*db, "SELECT priority || ' ' || ifnull(model_id, 'none') FROM indexing_queue"),
              std::vector<std::string>{"10 none"});
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_64"), chunks);

    const auto delivery = scalar(*db, "SELECT id FROM chunks WHERE content LIKE '%delivered%'");
    auto found = harness.answer("search_chunks", {{"query", chunk_text(delivery)}});
    EXPECT_EQ(found["status"], "ok");
    ASSERT_FALSE(found["results"].empty());
    EXPECT_EQ(found["results"][0]["chunkId"], delivery);
    EXPECT_EQ(found["results"][0]["documentId"], "doc-1");

    // One paragraph edited while the worker is paused: one job, one new chunk, the other kept.
    const auto payment = scalar(*db, "SELECT id FROM chunks WHERE content LIKE '%thirty days%'");
    EXPECT_EQ(harness.answer("pause_indexing_worker"), nullptr);
    write_document("terms.md", kTermsEdited);
    EXPECT_EQ(harness.answer("notify_document_saved", {{"filePath", path}}), nullptr);
    EXPECT_TRUE(logs.contains("Document saved: " + path + " — 1 unchanged, 1 new, 1 deleted chunks"));
    EXPECT_EQ(column(*db, "SELECT operation || ' ' || priority FROM indexing_queue WHERE status = 'pending'"),
              std::vector<std::string>{"embed 10"});
    EXPECT_EQ(harness.answer("resume_indexing_worker"), nullptr);
    ASSERT_TRUE(eventually([&] { return harness.events->payloads("indexing:document-embedded").size() == 2; }));
    EXPECT_EQ(log_count("Embed complete for document doc-1: 1 chunks embedded"), 1u);
    const auto collected = scalar(*db, "SELECT id FROM chunks WHERE content LIKE '%warehouse%'");
    EXPECT_EQ(column(*db, "SELECT chunk_id FROM chunk_embeddings ORDER BY chunk_id"),
              (std::vector<std::string>{std::to_string(payment), std::to_string(collected)}));
    found = harness.answer("search_chunks", {{"query", chunk_text(collected)}});
    ASSERT_FALSE(found["results"].empty());
    EXPECT_EQ(found["results"][0]["chunkId"], collected);

    // Saved again unchanged: nothing new, nothing queued.
    EXPECT_EQ(harness.answer("pause_indexing_worker"), nullptr);
    EXPECT_EQ(harness.answer("notify_document_saved", {{"filePath", path}}), nullptr);
    EXPECT_TRUE(logs.contains("Document saved: " + path + " — 2 unchanged, 0 new, 0 deleted chunks"));
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM indexing_queue WHERE status = 'pending'"), 0);
}

TEST_F(DocumentIndexing, SavesThatAreSkippedOrRefused)
{
    switch_indexing_on();
    const std::string path = add_document("doc-1", "terms.md", kTerms);
    add_document("doc-blank", "blank.md", "");
    add_document("doc-bad", "bad.md", std::string("caf\xC3", 4));
    ASSERT_EQ(::mkfifo((root / "pipe.md").c_str(), 0600), 0);
    exec(*db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES "
              "('doc-pipe', '" + (root / "pipe.md").string() + "', 'pipe.md', 'h', 't', 'P')");
    const std::string outside = home.write("elsewhere/a.md", kTerms).string();

    struct Case {
        std::string file_path;
        std::string refusal; // empty: answered null
    };
    const Case cases[] = {
        // The system's own folder is never indexed; nothing is read (the file does not exist).
        {root.string() + "/.config/notes/a.md", ""},
        {outside, ""},
        {(root / "unknown.md").string(), "Document not indexed: Query returned no rows"},
        {(root / "Terms.md").string(), "Document not indexed: Query returned no rows"},
        // A named pipe is refused before it is opened, so no writer is waited for.
        {(root / "pipe.md").string(), "Not a regular file"},
        {(root / "bad.md").string(), "stream did not contain valid UTF-8"},
        // A blank file keeps the chunks it had (none here).
        {(root / "blank.md").string(), ""},
    };
    for (const Case& c : cases) {
        auto answer = harness.call("notify_document_saved", {{"filePath", c.file_path}});
        EXPECT_EQ(answer.ok, c.refusal.empty()) << c.file_path << ": " << answer.value.dump();
        if (!c.refusal.empty()) {
            EXPECT_NE(answer.refusal().find(c.refusal), std::string::npos) << c.file_path << ": " << answer.refusal();
        }
    }
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunks"), 0);

    // The switch holds exactly "true" or indexing is off.
    for (const char* value : {"TRUE", "1"}) {
        exec(*db, std::string("UPDATE settings SET value = '") + value + "' WHERE key = 'indexing_enabled'");
        EXPECT_EQ(harness.answer("notify_document_saved", {{"filePath", path}}), nullptr);
        EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunks"), 0) << value;
    }
    switch_indexing_on();
    EXPECT_EQ(harness.answer("notify_document_saved", {{"filePath", path}}), nullptr);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunks"), 2);
    EXPECT_EQ(column(*db, "SELECT operation || ' ' || priority || ' ' || status FROM indexing_queue"),
              std::vector<std::string>{"embed 10 pending"});

    // Blank lines now: the chunks stay, nothing more is queued.
    write_document("terms.md", "\n\n  \n");
    EXPECT_EQ(harness.answer("notify_document_saved", {{"filePath", path}}), nullptr);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM chunks"), 2);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM indexing_queue"), 1);

    EXPECT_EQ(harness.refusal("notify_document_saved"),
              "invalid args `filePath` for command `notify_document_saved`: command notify_document_saved missing "
              "required key filePath");
}

TEST_F(DocumentIndexing, IndexingAndReindexingEmbedEveryChunkAtOnce)
{
    use_tiny_embedding_model();
    add_document("doc-1", "terms.md", kTerms);
    add_document("doc-blank", "blank.md", "   \n");

    EXPECT_EQ(harness.answer("index_document", {{"documentId", "doc-1"}}), 2);
    EXPECT_EQ(column(*db, "SELECT embed_status FROM document_index WHERE id = 'doc-1'"), std::vector<std::string>{"embedded"});
    EXPECT_EQ(harness.events->payloads("indexing:document-embedded"), std::vector<json>{"doc-1"});
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_64"), 2);

    // Re-indexing removes the vectors of the chunks it replaces before it embeds the new ones.
    EXPECT_EQ(harness.answer("reindex_document", {{"documentId", "doc-1"}, {"modelName", nullptr}}), 2);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_64"), 2);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM vec_chunks_64 WHERE chunk_id IN (SELECT id FROM chunks)"), 2);
    // An unchanged, embedded document is chunked and embedded whole again, with the model named.
    EXPECT_EQ(harness.answer("index_document", {{"documentId", "doc-1"}, {"modelName", "tiny-embed"}}), 2);
    EXPECT_EQ(harness.events->payloads("indexing:document-embedded").size(), 3u);

    // Nothing to chunk: 0, no event, the status untouched.
    EXPECT_EQ(harness.answer("index_document", {{"documentId", "doc-blank"}}), 0);
    EXPECT_EQ(column(*db, "SELECT embed_status FROM document_index WHERE id = 'doc-blank'"), std::vector<std::string>{"pending"});
    EXPECT_EQ(harness.events->payloads("indexing:document-embedded").size(), 3u);

    EXPECT_EQ(harness.refusal("index_document", {{"documentId", "doc-none"}}),
              "Document not found in index: Query returned no rows");
    EXPECT_NE(harness.refusal("reindex_document", {{"documentId", 5}}).find("invalid type: integer `5`, expected a string"),
              std::string::npos);
}

} // namespace
} // namespace ostrel
