// The index statements of the document commands on a real database: what an insert over a path
// that already has a row keeps, and how field updates name the file.

#include <gmock/gmock.h>

#include "documents/document_statements.hpp"
#include "documents/documents_test_support.hpp"

namespace ostrel::documents {
namespace {

using testing::Installation;
using ::testing::ElementsAre;

// Fixes all but id, path and title. The hash is built from the id, so a stored hash shows which
// insert it came from.
InsertDocumentRow row(const std::string& id, const std::string& path, const std::string& title)
{
    InsertDocumentRow values;
    values.id = id;
    values.file_path = path;
    values.file_name = "a.md";
    values.file_hash = "hash-" + id;
    values.file_size = 10;
    values.file_modified_at = "2026-01-01T00:00:00+00:00";
    values.title = title;
    values.word_count = 3;
    // The one timestamp becomes created_at on a first insert, and updated_at when the path already
    // has a row.
    values.timestamp = "2026-01-02T00:00:00+00:00";
    return values;
}

TEST(InsertDocumentIndexRow, AnInsertOverAKnownPathTakesTheNewIdentityAndKeepsTheHistory)
{
    Installation install;
    ASSERT_TRUE(insert_document_index_row(install.database(), row("doc_00000000000a", "/w/a.md", "First")));
    // The second insert brings a word_count of 3 again, so only a changed value such as 9 can show
    // that the old one was kept.
    install.exec("UPDATE document_index SET summary = 'kept', index_status = 'indexed', word_count = 9");
    auto second = row("doc_00000000000b", "/w/a.md", "Second");
    second.file_name = "other.md";
    second.category = "Legal";
    second.timestamp = "2026-02-02T00:00:00+00:00";
    ASSERT_TRUE(insert_document_index_row(install.database(), second));
    // In SQL, || gives NULL as soon as one operand is NULL, so each column joined here needs a
    // value, the category set above included. The single expected element also shows that the
    // second insert added no second row.
    EXPECT_THAT(install.column("SELECT id || '|' || file_name || '|' || file_hash || '|' || title || '|' || category "
                               "|| '|' || summary || '|' || index_status || '|' || word_count || '|' || created_at "
                               "|| '|' || updated_at FROM document_index"),
                ElementsAre("doc_00000000000b|a.md|hash-doc_00000000000b|Second|Legal|kept|indexed|9|"
                            "2026-01-02T00:00:00+00:00|2026-02-02T00:00:00+00:00"));
}

TEST(UpdateDocumentFields, ANewPathBringsItsFileName)
{
    Installation install;
    ASSERT_TRUE(insert_document_index_row(install.database(), row("doc_00000000000a", "/w/a.md", "First")));
    DocumentFieldUpdate update;
    update.id = "doc_00000000000a";
    update.title = "Renamed";
    update.file_path = "/w/sub/renamed.md";
    ASSERT_TRUE(update_document_fields(install.database(), update));
    EXPECT_THAT(install.column("SELECT title || '|' || file_path || '|' || file_name FROM document_index"),
                ElementsAre("Renamed|/w/sub/renamed.md|renamed.md"));
    // With the title reset, only the path changes. "/w/.." ends in a component that names no file,
    // so the stored name becomes empty and the update still succeeds.
    update.title.reset();
    update.file_path = "/w/..";
    ASSERT_TRUE(update_document_fields(install.database(), update));
    EXPECT_THAT(install.column("SELECT file_name FROM document_index"), ElementsAre(""));

    // Only a content: nothing to store in the row, and no error.
    DocumentFieldUpdate content_only;
    content_only.id = "doc_00000000000a";
    content_only.has_content = true;
    EXPECT_TRUE(update_document_fields(install.database(), content_only));
    // Now the update carries nothing but the id, and that is refused.
    content_only.has_content = false;
    EXPECT_EQ(update_document_fields(install.database(), content_only).error().message(), "No fields to update");
}

} // namespace
} // namespace ostrel::documents
