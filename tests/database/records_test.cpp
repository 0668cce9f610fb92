/*
 * Checks how database rows become record structs and how those structs become JSON. The index and
 * draft tests write rows with SQL, read them back through the column-list constants and the row
 * mappers, and then inspect the record and its JSON. The remaining tests need no database: they
 * serialise records built in memory. JSON keys are compared as ordered lists, so adding, renaming
 * or moving a key makes a test fail.
 */
#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "database/database_test_support.hpp"
#include "database/records/chunk_search_hit.hpp"
#include "database/records/document_chunk.hpp"
#include "database/records/document_index_entry.hpp"
#include "database/records/draft_snapshot.hpp"
#include "database/records/embedding_model.hpp"
#include "database/records/stored_document.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

// ordered_json keeps the order in which keys were inserted, so the result shows the order of
// writing. The default nlohmann::json would sort the keys and hide it.
std::vector<std::string> keys_of(const nlohmann::ordered_json& object)
{
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back(item.key());
    return keys;
}

class DocumentIndexRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = open_or_die(dir / "ostrel.db");
        ASSERT_TRUE(db);
    }

    // tags_sql and index_status_sql are SQL expressions, not plain strings: a caller passes "NULL"
    // for a null and "'[]'", with its quotes, for text. The id also forms the path and file name,
    // so doc_0 gets /w/doc_0.md.
    void insert(const std::string& id, const std::string& tags_sql, const std::string& index_status_sql = "'indexed'")
    {
        exec(*db, "INSERT INTO document_index (id, file_path, file_name, file_hash, file_size, file_modified_at, title, "
                  "tags, index_status) VALUES ('" + id + "', '/w/" + id + ".md', '" + id + ".md', 'sha256:x', 12, "
                  "'2024-01-01 00:00:00', 'Title', " + tags_sql + ", " + index_status_sql + ")");
    }

    Result<DocumentIndexEntry> read(const std::string& id)
    {
        // The lock is held until the function returns, and the query, declared later, is destroyed
        // before it is released.
        auto connection = db->lock();
        auto query = OSTREL_TRY(connection->prepare(str_cat("SELECT ", DOCUMENT_INDEX_COLUMNS, " FROM document_index WHERE id = ?1")));
        OSTREL_TRY_VOID(query.bind(1, id));
        // A missing row becomes an error, so a test can't take it for a mapped entry.
        if (!OSTREL_TRY(query.step()))
            return fail("no row");
        return document_index_row_from_sql(query);
    }

    TempDir dir;
    std::shared_ptr<Database> db;
};

TEST_F(DocumentIndexRows, TagsAreReadOnlyFromAJsonArrayOfStrings)
{
    struct Case {
        const char* sql;
        std::optional<std::vector<std::string>> tags;
    };
    // An empty array is a present but empty list, unlike NULL, which is no list. Text that is not
    // JSON, an object, an array of numbers and an array followed by further text all read as no
    // list, without failing the row.
    const std::vector<Case> cases = {
        {"'[\"a\",\"b\"]'", std::vector<std::string>{"a", "b"}},
        {"'[]'", std::vector<std::string>{}},
        {"NULL", std::nullopt},
        {"'a, b'", std::nullopt},
        {"'{\"x\":1}'", std::nullopt},
        {"'[1,2]'", std::nullopt},
        {"'[\"a\"] x'", std::nullopt},
    };
    // Each case gets a row of its own, doc_0 for the first and doc_6 for the last, and the SQL
    // text in the messages tells which one failed.
    for (std::size_t case_idx = 0; case_idx < cases.size(); ++case_idx) {
        std::string id = "doc_" + std::to_string(case_idx);
        insert(id, cases[case_idx].sql);
        auto entry = read(id);
        ASSERT_TRUE(entry) << entry.error().message();
        EXPECT_EQ(entry->tags, cases[case_idx].tags) << cases[case_idx].sql;
        if (!cases[case_idx].tags) {
            EXPECT_TRUE(to_json(*entry)["tags"].is_null()) << cases[case_idx].sql;
        }
    }
}

TEST_F(DocumentIndexRows, ARequiredColumnHoldingNullFailsTheMapping)
{
    // The first NULL is for tags, which may be absent; the second is for index_status, which may
    // not, and only that one is reported.
    insert("doc_null", "NULL", "NULL");
    auto entry = read("doc_null");
    ASSERT_FALSE(entry);
    // The index counts from 0, so 11 is the twelfth selected column. Moving columns in
    // DOCUMENT_INDEX_COLUMNS changes this number.
    EXPECT_EQ(entry.error().message(), "Invalid column type Null at index: 11, name: index_status");
}

TEST_F(DocumentIndexRows, JsonHasEighteenKeysInOrderWithNullForAbsentValues)
{
    insert("doc_json", "'[\"x\"]'");
    auto entry = read("doc_json");
    ASSERT_TRUE(entry) << entry.error().message();
    auto json = to_json(*entry);
    EXPECT_EQ(keys_of(json), (std::vector<std::string>{"id", "filePath", "fileName", "fileHash", "fileSize",
                                                       "fileModifiedAt", "title", "category", "tags", "summary",
                                                       "wordCount", "indexStatus", "embedStatus", "lastIndexedAt",
                                                       "lastEmbeddedAt", "indexError", "createdAt", "updatedAt"}));
    EXPECT_EQ(json["fileSize"], 12);
    EXPECT_EQ(json["tags"], nlohmann::ordered_json::array({"x"}));
    EXPECT_TRUE(json["category"].is_null());
    EXPECT_TRUE(json["indexError"].is_null());
    // insert() does not set embed_status, so this is the value of a row for which none was given.
    EXPECT_EQ(json["embedStatus"], "pending");
}

TEST(DraftSnapshotRecord, MapsByColumnPositionAndWritesImportIdAfterDocumentId)
{
    TempDir dir;
    auto db = open_or_die(dir / "ostrel.db");
    ASSERT_TRUE(db);
    // import_id comes last in this statement but is expected right after documentId in the JSON.
    // The differing texts 'imp' and 'body' would expose a mapper that reads one column in place of
    // the other.
    exec(*db, "INSERT INTO draft_snapshots (virtual_path, title, frontmatter, extension, target_folder, document_id, content, "
              "updated_at, closed_at, import_id) VALUES ('virtual://1', 'T', '---', 'md', '/w', NULL, 'body', "
              "'2024-01-01 00:00:00', NULL, 'imp')");
    auto connection = db->lock();
    auto query = connection->prepare(str_cat("SELECT ", DRAFT_SNAPSHOT_COLUMNS, " FROM draft_snapshots"));
    ASSERT_TRUE(query);
    // value() throws if the step itself failed, and a false result means there was no row; both
    // fail the test before anything is mapped.
    ASSERT_TRUE(query->step().value());
    auto snapshot = draft_snapshot_from_sql(*query);
    ASSERT_TRUE(snapshot) << snapshot.error().message();
    EXPECT_EQ(snapshot->import_id, std::optional<std::string>("imp"));
    EXPECT_EQ(snapshot->content, "body");
    auto json = to_json(*snapshot);
    EXPECT_EQ(keys_of(json), (std::vector<std::string>{"virtualPath", "title", "frontmatter", "extension", "targetFolder",
                                                       "documentId", "importId", "content", "updatedAt", "closedAt"}));
    EXPECT_TRUE(json["documentId"].is_null());
    EXPECT_TRUE(json["closedAt"].is_null());
}

// Records with default values still have to write every key, so an absent value shows as null, as
// tokenCount does, rather than as a missing key.
TEST(RecordJson, OtherRecordsWriteEveryKeyInOrder)
{
    EXPECT_EQ(keys_of(to_json(EmbeddingModel{})),
              (std::vector<std::string>{"id", "name", "provider", "dimensions", "isDefault", "isAvailable"}));
    EXPECT_EQ(keys_of(to_json(DocumentChunk{})),
              (std::vector<std::string>{"id", "documentId", "chunkIndex", "content", "contentHash", "tokenCount",
                                        "startOffset", "endOffset", "sectionPath", "chunkType", "createdAt"}));
    EXPECT_EQ(keys_of(stored_document_to_value(StoredDocument{})),
              (std::vector<std::string>{"id", "title", "content", "contentType", "summary", "createdAt", "updatedAt",
                                        "deletedAt", "filePath", "fileHash", "lastSyncedAt", "category", "status",
                                        "source"}));
    EXPECT_TRUE(to_json(DocumentChunk{})["tokenCount"].is_null());
}

TEST(RecordJson, AScoreThatIsNotAFiniteNumberIsWrittenAsNull)
{
    ChunkSearchHit hit;
    hit.score = 0.5F;
    // 0.5 is exact in binary, so the float equals the double after widening. A score such as 0.1F
    // would not equal 0.1.
    EXPECT_EQ(to_json(hit)["score"], 0.5);
    // JSON has no notation for NaN or infinity, so the record has to turn them into null.
    for (float score : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        hit.score = score;
        EXPECT_TRUE(to_json(hit)["score"].is_null());
    }
    // The score is still infinity here, so this also shows that the key stays in place when its
    // value is null.
    EXPECT_EQ(keys_of(to_json(hit)), (std::vector<std::string>{"chunkId", "documentId", "documentTitle", "filePath", "content",
                                                               "sectionPath", "startOffset", "endOffset", "score",
                                                               "matchType"}));
}

} // namespace
} // namespace ostrel::testing
