// semantic_search as the chat turn calls it, on a real database file: the text fallbacks over the
// working copy and over real files, and the search by meaning with the build's llama-server on
// the tiny embedding model, whose vectors the embedding code writes into the real vector table.

#include <gtest/gtest.h>

#include "chat_tools/outside_tools_fixture.hpp"
#include "chat_tools/semantic_search_tool.hpp"
#include "embeddings/active_vec_table.hpp"
#include "embeddings/embed_document_chunks.hpp"
#include "engine/embedding_server.hpp"
#include "support/database_probe.hpp"
#include "support/log_capture.hpp"

namespace ostrel::chat_tools {
namespace {

using ostrel::testing::exec;
using ostrel::testing::scalar;

const std::string kLag = "\n\nNote: the index may lag unsaved changes in this document.";
const std::string kUnavailable =
    "Semantic search unavailable \u2014 the embedding model isn't ready. Download it in Settings \u2192 Models.";
// The label the chunk below stands for when it is embedded; searching for exactly this finds it
// at distance 0.
const std::string kPaymentQuery = "[section: lease > payment] payment by transfer.";

class SemanticSearchCallsTest : public testing::OutsideToolsTest {
protected:
    SemanticSearchCallsTest()
    {
        home.write("workspace/lease.md", "# Lease\nRent is due monthly.\nPayment by transfer.\n");
        home.write("workspace/other.md", "Payment in cash.\n");
        working_copy.content = "# Lease\n\nRent is due monthly.\n\n## Payment\n\nPayment by transfer.\n";
        workspace_root = workspace.string();
    }

    void add_document(const std::string& id, const std::optional<std::string>& path)
    {
        exec(*db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) VALUES ('" +
                      id + "', " + (path ? "'" + *path + "'" : "''") + ", 'name', 'h', 't', 'Title " + id + "')");
    }

    void switch_indexing(const char* value)
    {
        exec(*db, std::string("INSERT OR REPLACE INTO settings (key, value) VALUES ('indexing_enabled', '") + value + "')");
    }

    // The tiny model as the default embedding model, its table in use, and the document's chunks
    // embedded by the embedding code.
    void embed_chunks(const std::string& document_id, const std::vector<std::pair<std::string, std::string>>& chunks)
    {
        if (!m_model) {
            ostrel::testing::install_tiny_model(home / "data" / "models", {.id = "tiny-embed"});
            app->services().manage(std::make_shared<engine::SidecarProgram>(
                engine::SidecarProgram{ostrel::testing::llama_server_binary(), {"--threads", "1"}}));
            app->services().manage(std::make_shared<engine::EmbeddingEngineHandle>(*app));
            exec(*db, "UPDATE embedding_models SET is_default = 0;"
                      "INSERT INTO embedding_models (id, name, provider, dimensions, is_default, is_available) "
                      "VALUES (3, 'tiny-embed', 'llamacpp', 64, 1, 1)");
            ASSERT_TRUE(embeddings::create_vec_table_for_model(*db, 64));
            m_model = true;
        }
        int index = 0;
        for (const auto& [section, content] : chunks)
            exec(*db, "INSERT INTO chunks (document_id, chunk_index, content, content_hash, start_offset, end_offset, "
                      "section_path) VALUES ('" + document_id + "', " + std::to_string(index++) + ", '" + content +
                          "', 'h', 0, 10, '" + section + "')");
        auto embedded = embeddings::run_embed_document_chunks(*app, *db, document_id, std::nullopt);
        ASSERT_TRUE(embedded) << embedded.error().message();
    }

    ostrel::testing::LogCapture logs;

private:
    bool m_model = false;
};

TEST_F(SemanticSearchCallsTest, WithIndexingOffTheFilesAreSearched)
{
    add_document("doc-1", (workspace / "lease.md").string());
    switch_indexing("TRUE"); // only exactly "true" switches it on
    index_may_lag = true;
    struct Row {
        const char* name;
        std::string document_id;
        std::string input;
        std::string text;
        bool is_error;
    };
    const Row rows[] = {
        {"scope all: every file, each hit naming its file", "doc-1", R"({"query":"cash","scope":"all"})",
         "Found 1 text matches for 'cash' (text search):\n\n[Result 1] (File: \"other.md\", Line: 1)\n> Payment in cash." + kLag,
         false},
        {"document scope: the document's own file alone", "doc-1", R"({"query":"PAYMENT"})",
         "Found 1 text matches for 'PAYMENT' (text search):\n\n[Result 1] (Line: 3)\n  Rent is due monthly.\n> Payment by "
         "transfer." + kLag,
         false},
        {"document scope without a file: no other file's lines", "doc-2", R"({"query":"payment","scope":"document"})",
         "No text matches found for 'payment' in this document" + kLag, false},
        {"limit 0", "doc-1", R"({"query":"payment","limit":0,"scope":"all"})",
         "No text matches found for 'payment'" + kLag, false},
        {"no query", "doc-1", R"({"scope":"all","query":7})", "Missing required parameter: query", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        working_copy.document_id = row.document_id;
        const auto outcome = call("semantic_search", row.input);
        EXPECT_EQ(outcome.text, row.text);
        EXPECT_EQ(outcome.is_error, row.is_error);
    }
    EXPECT_TRUE(logs.contains("ostrel_lib::services::chat::tools_async: semantic_search: query='cash', limit=5, "
                              "scope=all, document_id=doc-1, indexing=false"));

    // Without a database nothing is looked at.
    db.reset();
    EXPECT_EQ(call("semantic_search", R"({"query":"x"})").text, "semantic_search unavailable: document not indexed");
}

TEST_F(SemanticSearchCallsTest, AnOpenDocumentNotEmbeddedYetIsSearchedInTheWorkingCopyAndPromoted)
{
    switch_indexing("true");
    add_document("doc-1", (workspace / "lease.md").string());
    index_may_lag = true;
    working_copy.content += "Late payment costs 5%.\n"; // an edit of this turn, not yet on disk
    const auto outcome = call("semantic_search", R"({"query":"late PAYMENT","limit":25})");
    EXPECT_EQ(outcome.text, "Note: this document is not in the semantic index yet (new, still being indexed, or outside "
                            "your workspace folders). Exact text matches from the open document:\n\n"
                            "Found 1 text matches for 'late PAYMENT' (text search):\n\n[Result 1] (Line: 8)\n"
                            "  Payment by transfer.\n> Late payment costs 5%.");
    EXPECT_FALSE(outcome.is_error);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM indexing_queue WHERE document_id = 'doc-1' AND operation = 'chunk' "
                          "AND priority = 15 AND status = 'pending'"),
              1);
    EXPECT_TRUE(logs.contains("semantic_search: promoted doc-1 in the indexing queue (user is asking about it)"));

    // Outside every workspace folder it is not queued; nothing to find is said as such.
    exec(*db, "DELETE FROM indexing_queue");
    workspace_root.reset();
    EXPECT_EQ(call("semantic_search", R"({"query":"nowhere"})").text,
              "No text matches for 'nowhere' in this document (semantic index not ready yet).");
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM indexing_queue"), 0);
}

TEST_F(SemanticSearchCallsTest, FragmentsByMeaning)
{
    switch_indexing("true");
    add_document("doc-1", (workspace / "lease.md").string());
    add_document("doc-2", (workspace / "other.md").string());
    embed_chunks("doc-1", {{"Lease > Payment", "Payment by transfer."}, {"Lease", "Rent is due monthly."}});
    embed_chunks("doc-2", {{"Other", "Payment in cash."}});

    // The open document's chunk gets its anchor and the reading hint; the document scope keeps
    // to the open document.
    index_may_lag = true;
    const std::string anchored = "Found 1 relevant fragments for '" + kPaymentQuery + "' (semantic search):\n\n"
                                 "[Result 1] (Section: #payment (Lease > Payment), Relevance: 100%)\nPayment by transfer."
                                 "\n\u2192 get_document_content(section=\"#payment\") for the full section\n" + kLag;
    EXPECT_EQ(call("semantic_search", R"({"query":")" + kPaymentQuery + R"(","limit":1})").text, anchored);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM document_index WHERE id = 'doc-1' AND last_accessed IS NOT NULL"), 1);
    index_may_lag = false;
    // Across all documents no anchor is shown; each fragment names its document.
    EXPECT_EQ(call("semantic_search", R"({"query":")" + kPaymentQuery + R"(","limit":1,"scope":"all"})").text,
              "Found 1 relevant fragments for '" + kPaymentQuery + "' (semantic search):\n\n"
              "[Result 1] (Document: \"Title doc-1\", Section: Lease > Payment, Relevance: 100%)\nPayment by transfer.\n");
    // Each fragment's text is cut to its share of the budget.
    max_result_chars = 20;
    const auto cut = call("semantic_search", R"({"query":")" + kPaymentQuery + R"(","limit":1})");
    EXPECT_TRUE(cut.text.starts_with("Found 1 relevant...")) << cut.text;
    max_result_chars = 8000;

    EXPECT_EQ(call("semantic_search", R"({"query":"rent","limit":0})").text,
              "No relevant content found for 'rent' in this document");
    EXPECT_EQ(call("semantic_search", R"({"query":"rent","limit":0,"scope":"all"})").text,
              "No relevant content found for 'rent'");

    // A vector search that fails (the table in use is missing) is no error for the model either.
    exec(*db, "UPDATE settings SET value = 'vec_chunks_48' WHERE key = 'active_vec_table'");
    const auto failed = call("semantic_search", R"({"query":"rent","scope":"all"})");
    EXPECT_EQ(failed.text, kUnavailable);
    EXPECT_FALSE(failed.is_error);
    EXPECT_TRUE(logs.contains("semantic_search: vector search failed: "));

    // An embedder that cannot be used is no error for the model, and the lag note still follows.
    exec(*db, "UPDATE settings SET value = 'vec_chunks_64' WHERE key = 'active_vec_table'");
    exec(*db, "UPDATE embedding_models SET name = 'not-installed' WHERE id = 3");
    index_may_lag = true;
    const auto unavailable = call("semantic_search", R"({"query":"rent"})");
    EXPECT_EQ(unavailable.text, kUnavailable + kLag);
    EXPECT_FALSE(unavailable.is_error);
    EXPECT_TRUE(logs.contains("semantic_search: failed to create provider: embedding model 'not-installed' is not "
                              "downloaded \u2014 open Settings \u2192 Models"));
    exec(*db, "UPDATE embedding_models SET is_default = 0");
    EXPECT_EQ(call("semantic_search", R"({"query":"rent","scope":"all"})").text, kUnavailable + kLag);
    EXPECT_TRUE(logs.contains("semantic_search: no embedding model: No default embedding model: Query returned no rows"));
}

TEST(CutFragmentText, CutsAtACharacterBoundaryWithinTheCap)
{
    EXPECT_EQ(cut_fragment_text("abc", 3), "abc");
    EXPECT_EQ(cut_fragment_text("abcd", 3), "abc... [truncated]");
    EXPECT_EQ(cut_fragment_text("a\u00e9b", 2), "a... [truncated]"); // é is two bytes
    EXPECT_EQ(cut_fragment_text("\u00e9", 0), "... [truncated]");
}

} // namespace
} // namespace ostrel::chat_tools
