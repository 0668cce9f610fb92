// index_file through the dispatcher: how the id of a file is settled against the index, what the
// row holds, and when the text is chunked again.

#include <fstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "document_files/core/file_first_app.hpp"
#include "filesystem/document_id.hpp"
#include "util/content_hash.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

using nlohmann::json;

// The workspace is an indexing root before each test body runs, so ids may be written there. The
// indexing_enabled setting has no row at first, which keeps automatic chunking off: chunks in
// these tests are the ones they insert themselves.
class IndexFile : public ::testing::Test {
protected:
    void SetUp() override { app.use_workspace_root(); }

    json index(const std::string& path, bool mint) { return app.answer("index_file", {{"filePath", path}, {"mintIfMissing", mint}}); }
    std::string refused(const std::string& path, bool mint)
    {
        return app.refusal("index_file", {{"filePath", path}, {"mintIfMissing", mint}});
    }
    // Gives nothing when the path has no row. The path goes into the SQL text as it is, so file
    // names in these tests must not contain a single quote.
    std::optional<std::string> row_id(const std::string& path)
    {
        return app.query_text("SELECT id FROM document_index WHERE file_path = '" + path + "'");
    }
    // Inserts a chunk without running the chunker, so that a test can follow what happens to it
    // when the document's id changes.
    void add_chunk(const std::string& id) { app.execute("INSERT INTO chunks (document_id, chunk_index, content, content_hash) VALUES ('" + id + "', 0, 'c', 'h')"); }

    FileFirstApp app;
};

TEST_F(IndexFile, InsertsTheRowOfAFileWithAnId)
{
    const std::string path = app.write_doc(
        "Plan.md", "---\nid: doc_0123456789ab\ncategory: Legal\ntags: [a, b]\nsummary: Short\n---\n\nOne two three.\n");
    const json row = index(path, false);
    EXPECT_EQ(row["id"], "doc_0123456789ab");
    EXPECT_EQ(row["filePath"], path);
    EXPECT_EQ(row["fileName"], "Plan.md");
    // The front matter has no title, so the file name serves as one.
    EXPECT_EQ(row["title"], "Plan.md");
    EXPECT_EQ(row["category"], "Legal");
    EXPECT_EQ(row["tags"], json({"a", "b"}));
    EXPECT_EQ(row["summary"], "Short");
    // Only the body "One two three." is counted; the words in the front matter are not. Size and
    // hash below, by contrast, cover the whole file.
    EXPECT_EQ(row["wordCount"], 3);
    EXPECT_EQ(row["indexStatus"], "indexed");
    EXPECT_EQ(row["embedStatus"], "pending");
    EXPECT_EQ(row["fileSize"], static_cast<std::int64_t>(read_text(path).size()));
    EXPECT_TRUE(row["fileModifiedAt"].get<std::string>().ends_with("+00:00"));
    EXPECT_EQ(row["fileHash"], sha256_hex(read_text(path)));
    EXPECT_EQ(app.query_text("SELECT tags FROM document_index"), "[\"a\",\"b\"]");
}

TEST_F(IndexFile, ReindexingKeepsIdNameAndCreationTime)
{
    const std::string path = app.write_doc("a.md", doc_with_id("doc_0123456789ab"));
    const json first = index(path, false);
    // Puts in values that indexing would not produce itself, so finding them after the second call
    // proves that the update left both columns alone.
    app.execute("UPDATE document_index SET file_name = 'kept-name', created_at = 'then'");
    app.write_doc("a.md", doc_with_id("doc_0123456789ab", "Changed body with more words.\n"));
    const json second = index(path, false);
    EXPECT_EQ(second["id"], first["id"]);
    EXPECT_EQ(second["fileName"], "kept-name");
    EXPECT_EQ(second["createdAt"], "then");
    EXPECT_NE(second["fileHash"], first["fileHash"]);
    // "Changed body with more words." has five words, so the count comes from the new text.
    EXPECT_EQ(second["wordCount"], 5);
    // The calls follow one another directly, so this holds only if the time is recorded finely
    // enough to tell them apart.
    EXPECT_NE(second["lastIndexedAt"], first["lastIndexedAt"]);
}

// The row's id takes the place of the missing one in both modes. Without minting, the row is
// refreshed and the file stays as it is; with minting, that same id is written into the file and
// no new one is made.
TEST_F(IndexFile, AFileWithoutIdUsesItsRowAndIsStampedOnlyWhenMinting)
{
    const std::string path = app.write_doc("plain.md", "Just text.\n");
    app.insert_row("doc_111111111111", path);

    EXPECT_EQ(index(path, false)["id"], "doc_111111111111");
    EXPECT_EQ(read_text(path), "Just text.\n");
    EXPECT_NE(app.query_text("SELECT file_hash FROM document_index"), "h"); // refreshed

    EXPECT_EQ(index(path, true)["id"], "doc_111111111111");
    EXPECT_EQ(read_document_id_from_file(path), "doc_111111111111");
}

// The refused call must leave neither a changed file nor a row, since the second half starts from
// the same file and expects a first-time insert.
TEST_F(IndexFile, AFileWithoutIdOrRowIsRefusedUnlessMinting)
{
    const std::string path = app.write_doc("new.md", "Fresh.\n");
    EXPECT_EQ(refused(path, false),
              "index_file: no frontmatter.id and no document_index entry, mint_if_missing=false: new.md");
    EXPECT_EQ(read_text(path), "Fresh.\n");
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM document_index"), 0);

    const json row = index(path, true);
    EXPECT_TRUE(is_valid_document_id(row["id"].get<std::string>()));
    EXPECT_EQ(read_document_id_from_file(path), row["id"].get<std::string>());
    // The row describes the file as stamped, not the text read before the id was written.
    const std::string stamped = read_text(path);
    // Had the row been filled from the text read before stamping, size and hash would describe
    // bytes that are no longer on disk, and the next comparison with the file would see a change.
    EXPECT_EQ(row["fileSize"], static_cast<std::int64_t>(stamped.size()));
    EXPECT_EQ(row["fileHash"], sha256_hex(stamped));
    // Still one word, "Fresh.", although the file now has front matter as well.
    EXPECT_EQ(row["wordCount"], 1);
}

// Front matter would become part of the content of a plain text file, so the id lives in the row
// alone. The first call needs minting because there is no row yet; afterwards the row answers in
// both modes, with the same id.
TEST_F(IndexFile, APlainTextFileKeepsItsBytesAndGetsAnIdInTheIndexOnly)
{
    const std::string path = app.write_doc("requirements.txt", "flask==3.0\n");
    const json row = index(path, true);
    EXPECT_TRUE(is_valid_document_id(row["id"].get<std::string>()));
    EXPECT_EQ(read_text(path), "flask==3.0\n");
    EXPECT_EQ(index(path, false)["id"], row["id"]);
    EXPECT_EQ(index(path, true)["id"], row["id"]);
}

// Opening a pipe for reading normally blocks until something opens it for writing, and nothing
// here does. A command that opened the file before checking its type would hang the test instead
// of failing it.
TEST_F(IndexFile, ANamedPipeIsRefusedWithoutWaitingForIt)
{
    const std::string path = app.doc_path("pipe.md");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(refused(path, true), "Not a regular file: pipe.md");
    for (const std::string command : {"read_document_file", "parse_document_file", "read_binary_file",
                                      "peek_or_generate_document_id", "get_document_id"})
        EXPECT_EQ(app.refusal(command, {{"filePath", path}}), "Not a regular file: pipe.md") << command;
    // Note-7 passes the loose shape check, so the refusal comes from the file type and not from
    // the candidate.
    EXPECT_EQ(app.refusal("commit_document_id", {{"filePath", path}, {"candidateId", "Note-7"}}),
              "Not a regular file: pipe.md");
}

// The file has neither id nor row, so indexing it would have to write into it, and the folder is
// under no root. The unchanged text shows that the guard was asked before the write.
TEST_F(IndexFile, MintingOutsideTheWorkspaceIsRefusedByTheGuard)
{
    TempDir outside;
    const std::filesystem::path path = outside.write("loose.md", "Loose.\n");
    EXPECT_EQ(refused(path.string(), true),
              "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, use Save As.");
    EXPECT_EQ(read_text(path), "Loose.\n");
}

// The disk says a and the row of this path says b, while no other row holds a. The existing row is
// therefore re-keyed: the count stays 1, and the chunk follows to the new id.
TEST_F(IndexFile, AnIdEditedOnDiskRekeysTheRowAndItsChunks)
{
    const std::string path = app.write_doc("edited.md", doc_with_id("doc_aaaaaaaaaaaa"));
    app.insert_row("doc_bbbbbbbbbbbb", path);
    add_chunk("doc_bbbbbbbbbbbb");
    EXPECT_EQ(index(path, false)["id"], "doc_aaaaaaaaaaaa");
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM document_index"), 1);
    EXPECT_EQ(app.query_text("SELECT document_id FROM chunks"), "doc_aaaaaaaaaaaa");
}

// No file exists at old/place.md, which is what makes this a move and not a copy. The row keeps
// its id and chunk and takes the new path, and even with minting allowed no new id is made.
TEST_F(IndexFile, AMovedFileTakesItsRowAlong)
{
    app.insert_row("doc_aaaaaaaaaaaa", app.doc_path("old/place.md"));
    add_chunk("doc_aaaaaaaaaaaa");
    const std::string path = app.write_doc("new/place.md", doc_with_id("doc_aaaaaaaaaaaa"));
    const json row = index(path, true);
    EXPECT_EQ(row["id"], "doc_aaaaaaaaaaaa");
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM document_index"), 1);
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM chunks WHERE document_id = 'doc_aaaaaaaaaaaa'"), 1);
}

// The id on disk belongs to the row of old.md, whose file is missing, while the path already has a
// row of its own. Following either one would cost the other its place, so the call is refused and
// both rows stay as they were.
TEST_F(IndexFile, AMoveOntoAnIndexedPathIsRefused)
{
    app.insert_row("doc_aaaaaaaaaaaa", app.doc_path("old.md"));
    const std::string path = app.write_doc("taken.md", doc_with_id("doc_aaaaaaaaaaaa"));
    app.insert_row("doc_cccccccccccc", path);
    // The disk id belongs to a stale row, so the path's row is not re-keyed either.
    EXPECT_EQ(refused(path, true), "path taken.md already indexed under id 'doc_cccccccccccc'; skipped");
    EXPECT_EQ(row_id(app.doc_path("old.md")), "doc_aaaaaaaaaaaa");
    EXPECT_EQ(row_id(path), "doc_cccccccccccc");
}

// Here the file of the first row still exists, so the same id at a second path means a copy.
// Without minting it is refused with the original's path; with minting the copy gets a new id in
// file and row, and the original keeps its own.
TEST_F(IndexFile, ACopyGetsANewIdOnlyWhenMintingAndOfTheMintedForm)
{
    const std::string original = app.write_doc("original.md", doc_with_id("doc_aaaaaaaaaaaa"));
    index(original, false);
    const std::string copy = app.write_doc("copy.md", doc_with_id("doc_aaaaaaaaaaaa"));

    EXPECT_EQ(refused(copy, false),
              "duplicate frontmatter id 'doc_aaaaaaaaaaaa' (also at " + original + "); skipped");
    const json row = index(copy, true);
    const std::string new_id = row["id"].get<std::string>();
    EXPECT_NE(new_id, "doc_aaaaaaaaaaaa");
    EXPECT_TRUE(is_valid_document_id(new_id));
    EXPECT_EQ(read_document_id_from_file(copy), new_id);
    EXPECT_EQ(row["fileHash"], sha256_hex(read_text(copy))); // the row describes the re-minted file
    EXPECT_EQ(read_document_id_from_file(original), "doc_aaaaaaaaaaaa");
    EXPECT_EQ(row_id(original), "doc_aaaaaaaaaaaa");

    // An id a user typed is never replaced.
    const std::string typed = app.write_doc("typed.md", doc_with_id("Note-7"));
    index(typed, false);
    const std::string typed_copy = app.write_doc("typed copy.md", doc_with_id("Note-7"));
    // Minting is allowed here and the call is still refused, because Note-7 does not have the
    // minted form.
    EXPECT_EQ(refused(typed_copy, true), "duplicate frontmatter id 'Note-7' (also at " + typed + "); skipped");
    EXPECT_EQ(read_document_id_from_file(typed_copy), "Note-7");
}

// Combines a copy with an indexed path: the pasted id a belongs to original.md, which exists, and
// other.md has a row under b. The file gets a third id, and the row and chunk of b are re-keyed to
// it, so that file, row and chunks agree again.
TEST_F(IndexFile, ACopyOverAnIndexedFileLeavesRowAndFileAgreeing)
{
    const std::string original = app.write_doc("original.md", doc_with_id("doc_aaaaaaaaaaaa"));
    index(original, false);
    const std::string other = app.write_doc("other.md", doc_with_id("doc_bbbbbbbbbbbb"));
    index(other, false);
    add_chunk("doc_bbbbbbbbbbbb");
    // The user pastes the original's text, id included, over the other document.
    app.write_doc("other.md", doc_with_id("doc_aaaaaaaaaaaa", "Pasted.\n"));

    const json row = index(other, true);
    const std::string new_id = row["id"].get<std::string>();
    EXPECT_EQ(read_document_id_from_file(other), new_id);
    EXPECT_EQ(row_id(other), new_id);
    EXPECT_NE(new_id, "doc_aaaaaaaaaaaa");
    EXPECT_NE(new_id, "doc_bbbbbbbbbbbb");
    // Automatic chunking is off, so this one chunk is the one inserted under b above, carried over
    // to the new id.
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM chunks WHERE document_id = '" + new_id + "'"), 1);
    EXPECT_EQ(row_id(original), "doc_aaaaaaaaaaaa");
}

// The byte E9 is "é" in Latin-1, but in UTF-8 it opens a longer sequence that the line break cuts
// short. The id stands in the readable part before it; the refusal comes from the text, and no row
// is left behind.
TEST_F(IndexFile, AFileThatIsNotTextFailsAfterItsIdIsSettled)
{
    const std::string path = app.write_doc("latin.md", "---\nid: doc_0123456789ab\n---\n\ncaf\xe9\n");
    EXPECT_EQ(refused(path, false), "stream did not contain valid UTF-8");
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM document_index"), 0);
}

// Inherits the root set up by IndexFile, with indexing on. What is missing for chunking is the
// indexing_enabled setting, which each test writes with switch_to().
class AutoChunking : public IndexFile {
protected:
    // Joined through the path, so a test need not know the id the row ended up with. A path
    // without a row also counts as 0.
    std::int64_t chunks_of(const std::string& path)
    {
        return app.count("SELECT COUNT(*) FROM chunks c JOIN document_index d ON d.id = c.document_id WHERE d.file_path = '" +
                         path + "'");
    }
    std::int64_t embed_jobs() { return app.count("SELECT COUNT(*) FROM indexing_queue WHERE operation = 'embed'"); }
    // Replaces an existing row, so it can be called repeatedly. The value is stored exactly as
    // given, which lets a test try spellings other than "true".
    void switch_to(const std::string& value)
    {
        app.execute("INSERT OR REPLACE INTO settings (key, value) VALUES ('indexing_enabled', '" + value + "')");
    }
};

TEST_F(AutoChunking, ChunksAndQueuesEmbeddingOnlyForNewChunks)
{
    switch_to("true");
    // Sections of more than 50 tokens each, so that the chunker keeps them apart.
    std::string filler;
    // Fifty words on top of the heading and the first sentence bring each section above the limit,
    // so two sections give two chunks.
    for (int word = 0; word < 50; ++word)
        filler += " words";
    const std::string path = app.write_doc(
        "doc.md", doc_with_id("doc_0123456789ab", "# One\n\nFirst part." + filler + "\n\n# Two\n\nSecond part." + filler + "\n"));
    index(path, false);
    EXPECT_EQ(chunks_of(path), 2);
    // One job for two chunks: embedding is queued for the document, not for each chunk.
    EXPECT_EQ(embed_jobs(), 1);
    EXPECT_EQ(app.query_text("SELECT priority FROM indexing_queue"), "5");
    // The row ids serve as a fingerprint. Had the second call deleted and inserted the same chunks
    // again, the counts would still match, but the ids could differ.
    const std::string first_ids = app.query_text("SELECT group_concat(id) FROM chunks").value_or("");

    // Unchanged text: the chunks keep their rows, and the pending job is not duplicated.
    index(path, false);
    EXPECT_EQ(app.query_text("SELECT group_concat(id) FROM chunks"), first_ids);
    EXPECT_EQ(embed_jobs(), 1);

    // One section changed: one chunk kept, one replaced.
    app.write_doc("doc.md",
                  doc_with_id("doc_0123456789ab", "# One\n\nFirst part." + filler + "\n\n# Two\n\nRewritten." + filler + "\n"));
    index(path, false);
    EXPECT_EQ(chunks_of(path), 2);
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM chunks WHERE content LIKE '%Rewritten.%'"), 1);
    // The chunk with the old text must be gone; otherwise a search could still find words that the
    // document no longer contains.
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM chunks WHERE content LIKE '%Second part.%'"), 0);
}

// Chunking needs several conditions at once. Apart from file name and id, each case differs from
// the first, which is chunked, in a single point, so a failure names the condition that broke.
TEST_F(AutoChunking, IsGatedBySwitchRootAndPlace)
{
    struct Case {
        std::string name;
        std::string switch_value; // empty: no row
        bool root_indexing;
        std::string relative;
        std::string body;
        bool chunked;
    };
    // Only the exact text "true" switches chunking on; "1", "TRUE" and a missing row all count as
    // off. Files below ostrel-imports are left out although they lie under an indexing root.
    const std::vector<Case> cases = {
        {"switch on", "true", true, "on.md", "Text.\n", true},
        {"no switch row", "", true, "norow.md", "Text.\n", false},
        {"switch 1", "1", true, "one.md", "Text.\n", false},
        {"switch TRUE", "TRUE", true, "upper.md", "Text.\n", false},
        {"root indexing off", "true", false, "off.md", "Text.\n", false},
        {"import staging", "true", true, "ostrel-imports/x.md", "Text.\n", false},
        {"only white space", "true", true, "blank.md", " \n\t\n", false},
    };
    int case_idx = 0;
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        // All cases share one database, so without this the "no switch row" case would find the
        // "true" of the case before it.
        app.execute("DELETE FROM settings WHERE key = 'indexing_enabled'");
        if (!test_case.switch_value.empty())
            switch_to(test_case.switch_value);
        app.use_workspace_root(test_case.root_indexing);
        // Eleven zeros and one digit make a twelve-digit id, which works for up to ten cases. The
        // ids must differ, or a later file would be taken for a copy of an earlier one.
        const std::string id = "doc_00000000000" + std::to_string(case_idx++);
        const std::string path = app.write_doc(test_case.relative, doc_with_id(id, test_case.body));
        index(path, false);
        // Only whether there are chunks matters here; how many is left to the test above.
        EXPECT_EQ(chunks_of(path) > 0, test_case.chunked);
    }
}

// Takes three places outside the workspace in turn, with the switch on throughout, so that the
// place alone decides.
TEST_F(AutoChunking, FilesUnderTheTemporaryFolderOrNoRootAreNotChunked)
{
    switch_to("true");
    // The fixture's constructor points TMPDIR at this folder, so the application takes it for the
    // system's temporary folder.
    const std::filesystem::path temp = app.home() / "systmp" / "scratch.md";
    {
        std::ofstream(temp) << doc_with_id("doc_0000000000aa");
    }
    // The temporary folder is granted so that it can be indexed at all.
    app.set_roots({{app.workspace(), true}, {app.home() / "systmp", true}});
    index(temp.string(), false);
    // Switch and root both allow indexing here, so the 0 is due to the temporary folder alone.
    // index() has already checked that the call itself succeeded.
    EXPECT_EQ(chunks_of(temp.string()), 0);

    // A folder whose name merely begins with the temporary folder's text is no temporary folder.
    const std::filesystem::path beside = app.home() / "systmp-notes" / "kept.md";
    std::filesystem::create_directories(beside.parent_path());
    {
        std::ofstream(beside) << doc_with_id("doc_0000000000dd");
    }
    // set_roots() writes the whole file anew, so the two earlier roots are listed again.
    app.set_roots({{app.workspace(), true}, {app.home() / "systmp", true}, {app.home() / "systmp-notes", true}});
    index(beside.string(), false);
    // "systmp-notes" starts with the text "systmp", so a plain text comparison of the two paths
    // would wrongly leave this file out.
    EXPECT_GT(chunks_of(beside.string()), 0);

    const std::filesystem::path loose = app.home() / "elsewhere" / "loose.md";
    std::filesystem::create_directories(loose.parent_path());
    {
        std::ofstream(loose) << doc_with_id("doc_0000000000bb");
    }
    // This folder is under no root, yet indexing succeeds: the file carries its own id, so nothing
    // has to be written to it. It gets a row, but no chunks.
    index(loose.string(), false);
    EXPECT_EQ(chunks_of(loose.string()), 0);
}

// The switch is on, the file lies under an indexing root and its body has text, so the ending
// ".playbook.md" is what keeps it from being chunked.
TEST_F(AutoChunking, APlaybookIsNeverChunked)
{
    switch_to("true");
    const std::string path = app.write_doc("Contract.playbook.md", doc_with_id("doc_0000000000cc"));
    index(path, false);
    EXPECT_EQ(chunks_of(path), 0);
}

} // namespace
} // namespace ostrel::testing
