// The document identity commands through the dispatcher, on real files and a real database.

#include <gtest/gtest.h>

#include "document_files/core/candidate_id.hpp"
#include "document_files/core/file_first_app.hpp"
#include "filesystem/document_id.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

using nlohmann::json;

// Each test gets its own application, and so an empty database and folder. No root is set here: a
// test that expects an id to be written calls use_workspace_root() first.
class IdentityCommands : public ::testing::Test {
protected:
    FileFirstApp app;
};

TEST_F(IdentityCommands, PeekReadsTheFileIdAndWritesNothing)
{
    const std::string path = app.write_doc("a.md", doc_with_id("doc_0123456789ab"));
    const std::string before = read_text(path);
    EXPECT_EQ(app.answer("peek_or_generate_document_id", {{"filePath", path}}),
              json({{"id", "doc_0123456789ab"}, {"ephemeral", false}}));
    EXPECT_EQ(read_text(path), before);
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM document_index"), 0);
}

// Covers the two fallbacks when the file yields no id: the row of its path, then a newly made id.
// Both are ephemeral, since neither stands in the file.
TEST_F(IdentityCommands, PeekWithoutFileIdGivesTheRowIdOrAFreshOne)
{
    const std::string indexed = app.write_doc("indexed.md", "plain\n");
    const std::string fresh = app.write_doc("fresh.md", "plain\n");
    // A PDF's bytes are never read for a front matter, even when they look like one.
    const std::string pdf = app.write_doc("scan.pdf", doc_with_id("doc_aaaaaaaaaaaa"));
    app.insert_row("doc_111111111111", indexed);
    app.insert_row("doc_222222222222", pdf);

    EXPECT_EQ(app.answer("peek_or_generate_document_id", {{"filePath", indexed}}),
              json({{"id", "doc_111111111111"}, {"ephemeral", true}}));
    // The text of the PDF names doc_aaaaaaaaaaaa, so getting doc_222222222222 shows that the row
    // was used and the bytes were not.
    EXPECT_EQ(app.answer("peek_or_generate_document_id", {{"filePath", pdf}}),
              json({{"id", "doc_222222222222"}, {"ephemeral", true}}));
    const json first = app.answer("peek_or_generate_document_id", {{"filePath", fresh}});
    const json second = app.answer("peek_or_generate_document_id", {{"filePath", fresh}});
    EXPECT_TRUE(first["ephemeral"].get<bool>());
    EXPECT_TRUE(is_valid_document_id(first["id"].get<std::string>()));
    // A peek stores nothing, so asking twice gives two different ids. A caller that wants to keep
    // one has to commit it.
    EXPECT_NE(first["id"], second["id"]);
    EXPECT_EQ(read_text(fresh), "plain\n");
}

// The refusals carry only the file name, without the folder "sub"; the full path goes to the log.
TEST_F(IdentityCommands, MissingFilesAreRefusedByName)
{
    const std::string gone = app.doc_path("sub/gone.md");
    EXPECT_EQ(app.refusal("peek_or_generate_document_id", {{"filePath", gone}}), "File does not exist: gone.md");
    EXPECT_EQ(app.refusal("commit_document_id", {{"filePath", gone}, {"candidateId", "doc_0123456789ab"}}),
              "File does not exist: gone.md");
    // Created only here, so that it captures the lines of the get_document_id call below and not
    // those of the two refusals above.
    LogCapture logs;
    EXPECT_EQ(app.refusal("get_document_id", {{"filePath", gone}}),
              "Cannot resolve document_id: file does not exist and is not indexed (gone.md)");
    EXPECT_TRUE(logs.contains("cannot resolve document_id for " + gone + ": missing and not indexed"));
    // A file that is gone but still indexed keeps resolving.
    app.insert_row("doc_333333333333", gone);
    EXPECT_EQ(app.answer("get_document_id", {{"filePath", gone}}), "doc_333333333333");
}

// The first call writes an id into the file and the second reads it back from there, so the bytes
// no longer change. Minting an id this way adds no index row, hence the count of 0.
TEST_F(IdentityCommands, GetDocumentIdMintsOnceInsideTheWorkspace)
{
    app.use_workspace_root();
    const std::string path = app.write_doc("notes.md", "# Notes\n\nText.\n");
    const std::string id = app.answer("get_document_id", {{"filePath", path}}).get<std::string>();
    EXPECT_TRUE(is_valid_document_id(id));
    const std::string written = read_text(path);
    EXPECT_NE(written.find("id: " + id), std::string::npos);
    // The front matter is put around the text; the body itself must survive unchanged.
    EXPECT_NE(written.find("# Notes\n\nText.\n"), std::string::npos);
    EXPECT_EQ(app.answer("get_document_id", {{"filePath", path}}), id);
    EXPECT_EQ(read_text(path), written);
    EXPECT_EQ(app.count("SELECT COUNT(*) FROM document_index"), 0);
}

// The folder is a separate temporary one and no root is set, so any write there is refused. The
// file without an id fails under both commands, while the one with an id succeeds under both,
// because nothing has to be written.
TEST_F(IdentityCommands, TheGuardIsAskedOnlyWhenAnIdWillBeWritten)
{
    TempDir outside;
    const std::filesystem::path without_id = outside.write("loose.md", "no id here\n");
    const std::filesystem::path with_id = outside.write("kept.md", doc_with_id("doc_444444444444"));
    const std::string refusal =
        "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, use Save As.";

    EXPECT_EQ(app.refusal("get_document_id", {{"filePath", without_id.string()}}), refusal);
    EXPECT_EQ(app.refusal("commit_document_id", {{"filePath", without_id.string()}, {"candidateId", "doc_555555555555"}}),
              refusal);
    EXPECT_EQ(read_text(without_id), "no id here\n");
    EXPECT_EQ(app.answer("get_document_id", {{"filePath", with_id.string()}}), "doc_444444444444");
    EXPECT_EQ(app.answer("commit_document_id", {{"filePath", with_id.string()}, {"candidateId", "doc_444444444444"}}),
              json({{"id", "doc_444444444444"}, {"diskIdChanged", false}}));
}

// The flag diskIdChanged is false although the file was just rewritten: it says whether the id on
// disk differs from the candidate, not whether a write took place.
TEST_F(IdentityCommands, CommitWritesTheCandidateIntoAFileWithoutId)
{
    app.use_workspace_root();
    const std::string path = app.write_doc("draft.md", "Draft body\n");
    EXPECT_EQ(app.answer("commit_document_id", {{"filePath", path}, {"candidateId", "doc_0123456789ab"}}),
              json({{"id", "doc_0123456789ab"}, {"diskIdChanged", false}}));
    EXPECT_NE(read_text(path).find("id: doc_0123456789ab"), std::string::npos);
}

// Committing applies two rules. The candidate must first pass the loose rule, and if the file has
// no id yet, it must also have the minted form: "doc_" and twelve lower-case hex digits.
TEST_F(IdentityCommands, OnlyAnIdOfTheMintedFormIsWrittenIntoAFile)
{
    app.use_workspace_root();
    const std::string path = app.write_doc("draft.md", "Draft body\n");
    // Note-7, a.b_c and the Greek word pass the loose rule and fail only the strict one. The
    // others miss the minted form narrowly: upper-case digits, thirteen digits, eleven digits, an
    // upper-case prefix.
    for (const char* candidate : {"a.b_c", "Note-7", "doc_0123456789AB", "doc_0123456789abc", "doc_0123456789a",
                                  "DOC_0123456789ab", "Σημείωση"}) {
        EXPECT_EQ(app.refusal("commit_document_id", {{"filePath", path}, {"candidateId", candidate}}),
                  "Document id has an unexpected shape")
            << candidate;
        EXPECT_EQ(read_text(path), "Draft body\n") << candidate;
    }
    // A hand-typed id already on disk is answered as it stands; nothing is written.
    const std::string typed = app.write_doc("typed.md", doc_with_id("Note-7"));
    const std::string before = read_text(typed);
    EXPECT_EQ(app.answer("commit_document_id", {{"filePath", typed}, {"candidateId", "Note-7"}}),
              json({{"id", "Note-7"}, {"diskIdChanged", false}}));
    EXPECT_EQ(read_text(typed), before);
}

// Three ids compete: a on disk, b in the row, c as the candidate. The disk wins, so the answer is
// a with diskIdChanged true, the row moves from b to a, and the file is not touched.
TEST_F(IdentityCommands, TheIdOnDiskWinsAndTheRowFollowsIt)
{
    app.use_workspace_root();
    const std::string path = app.write_doc("held.md", doc_with_id("doc_aaaaaaaaaaaa"));
    app.insert_row("doc_bbbbbbbbbbbb", path);
    // A dependent row, to show that changing the document's id takes its chunks along instead of
    // leaving them under the old id.
    app.execute("INSERT INTO chunks (document_id, chunk_index, content, content_hash) "
                "VALUES ('doc_bbbbbbbbbbbb', 0, 'c', 'h')");
    const std::string before = read_text(path);

    EXPECT_EQ(app.answer("commit_document_id", {{"filePath", path}, {"candidateId", "doc_cccccccccccc"}}),
              json({{"id", "doc_aaaaaaaaaaaa"}, {"diskIdChanged", true}}));
    EXPECT_EQ(read_text(path), before);
    EXPECT_EQ(app.query_text("SELECT id FROM document_index"), "doc_aaaaaaaaaaaa");
    EXPECT_EQ(app.query_text("SELECT document_id FROM chunks"), "doc_aaaaaaaaaaaa");
}

// With a well-formed candidate a missing path is refused as "File does not exist", so the message
// here tells which check ran first.
TEST_F(IdentityCommands, ACandidateOfTheWrongShapeIsRefusedBeforeAnythingElse)
{
    // The path does not exist: the shape is checked first.
    EXPECT_EQ(app.refusal("commit_document_id", {{"filePath", app.doc_path("none.md")}, {"candidateId", "-x"}}),
              "Document id has an unexpected shape");
}

// The loose rule accepts ids that people type by hand, in any of the scripts tried here, and is
// wider than is_valid_document_id, which describes minted ids.
TEST(CandidateId, FollowsTheLooseRule)
{
    struct Case {
        std::string candidate;
        bool accepted;
    };
    // Length is counted in characters, not bytes: "ä" and 63 times "b" make 65 bytes but 64
    // characters and pass, while 65 times "a" is one character too many. A leading hyphen,
    // punctuation alone, spaces, slashes and a byte that is not UTF-8 are refused.
    const std::vector<Case> cases = {
        {"Note-7", true},
        {"a.b_c", true},
        {"doc_0123456789ab", true},
        {"Σημείωση", true},
        {"заметка-1", true},
        {"٣", true}, // an Arabic-Indic digit is a number
        {std::string(64, 'a'), true},
        {std::string(32, 'a') + std::string(32, 'a'), true},
        {"ä" + std::string(63, 'b'), true}, // 64 characters, 65 bytes
        {std::string(65, 'a'), false},
        {"", false},
        {"-x", false},
        {"___", false},
        {"_._", false},
        {"a b", false},
        {"a/b", false},
        {"a\xff", false},
    };
    // The candidate is printed on failure, as the line number is the same for all cases.
    for (const Case& test_case : cases)
        EXPECT_EQ(document_files::validate_candidate_id(test_case.candidate), test_case.accepted) << test_case.candidate;
}

} // namespace
} // namespace ostrel::testing
