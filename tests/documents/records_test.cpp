// The records the document, draft and details commands exchange with the page: decoding by key
// and as arrays, the refusals, and a round trip through each record's own JSON form.

#include <gtest/gtest.h>

#include "documents/document_details_records.hpp"
#include "documents/document_records.hpp"
#include "documents/draft_snapshot_records.hpp"

namespace ostrel::documents {
namespace {

using nlohmann::json;

// Goes through dumped text and not just the JSON value, so escaping and encoding are covered too.
// The record type needs a to_json overload and operator==. The helper returns void because
// ASSERT_TRUE leaves the function with a plain return; a failure there ends the helper, not the
// calling test.
template <class Record, class Decode>
void expect_round_trip(const Record& record, Decode decode)
{
    const json text = json::parse(to_json(record).dump());
    const auto decoded = decode(text);
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(*decoded, record) << text.dump();
}

// Gives the error message, or a marker when the value was accepted after all, so that a wrongly
// accepted value shows up as a readable mismatch instead of an access to an error that is not
// there.
template <class Decode>
std::string refusal(Decode decode, const json& value)
{
    const auto decoded = decode(value);
    return decoded ? std::string("<decoded>") : decoded.error().message();
}

TEST(CreateDocumentRecord, DecodesObjectsAndArrays)
{
    // Unknown keys are ignored, and contentType takes any string without checking that it is a
    // media type.
    const auto object = decode_create_document({{"title", "T"}, {"content", "C"}, {"contentType", "anything"},
                                                {"rootPath", "/w"}, {"unknown", 5}});
    ASSERT_TRUE(object) << object.error().message();
    EXPECT_EQ(*object, (CreateDocument{"T", "C", "anything", "/w"}));
    // In the array form the fields are found by position, so an absent optional field needs a null
    // to hold its place.
    const auto array = decode_create_document(json::array({"T", "C", nullptr, "/w"}));
    ASSERT_TRUE(array) << array.error().message();
    EXPECT_EQ(*array, (CreateDocument{"T", "C", std::nullopt, "/w"}));
    EXPECT_EQ(*decode_create_document({{"title", "T"}, {"content", "C"}, {"rootPath", "/w"}}),
              (CreateDocument{"T", "C", std::nullopt, "/w"}));

    // Too few and too many elements are refused with different messages: 3 of 4 names the record
    // and its size, 5 of 4 speaks of the array alone.
    EXPECT_EQ(refusal(decode_create_document, json::array({"T", "C", nullptr})),
              "invalid length 3, expected struct CreateDocument with 4 elements");
    EXPECT_EQ(refusal(decode_create_document, json::array({"T", "C", nullptr, "/w", "extra"})),
              "invalid length 5, expected fewer elements in array");
    // Optional means absent or null. A value of another type is still refused rather than dropped.
    EXPECT_EQ(refusal(decode_create_document, {{"title", "T"}, {"content", "C"}, {"contentType", 5}, {"rootPath", "/w"}}),
              "invalid type: integer `5`, expected a string");
    EXPECT_EQ(refusal(decode_create_document, {{"title", "T"}, {"content", "C"}}), "missing field `rootPath`");
    EXPECT_EQ(refusal(decode_create_document, "text"), "invalid type: string \"text\", expected struct CreateDocument");
    // Keys are matched by case: "Title" counts as an unknown key and is ignored, which leaves
    // title missing.
    EXPECT_EQ(refusal(decode_create_document, {{"Title", "T"}, {"content", "C"}, {"rootPath", "/w"}}),
              "missing field `title`");

    // The accented letter and the line break check that text outside plain ASCII and escaped
    // characters survive the trip.
    expect_round_trip(CreateDocument{"T\u00E9", "body\n", std::nullopt, "/w"}, decode_create_document);
    // Empty strings have to come back as empty strings, distinct from the absent contentType in
    // the case above.
    expect_round_trip(CreateDocument{"", "", "text/markdown", ""}, decode_create_document);
}

// Each field is optional, and null means the same as a missing key, so an update cannot use null
// to ask for a field to be cleared.
TEST(UpdateDocumentRecord, DecodesAndDescribes)
{
    EXPECT_EQ(*decode_update_document(json::object()), UpdateDocument{});
    EXPECT_EQ(*decode_update_document({{"title", nullptr}, {"content", nullptr}, {"summary", nullptr}}), UpdateDocument{});
    EXPECT_EQ(*decode_update_document(json::array({"t", nullptr, "s"})), (UpdateDocument{"t", std::nullopt, "s"}));
    // The array form still needs all three places, although each of them may be null.
    EXPECT_EQ(refusal(decode_update_document, json::array({"t"})),
              "invalid length 1, expected struct UpdateDocument with 3 elements");
    EXPECT_EQ(refusal(decode_update_document, {{"content", true}}), "invalid type: boolean `true`, expected a string");
    EXPECT_EQ(refusal(decode_update_document, 5), "invalid type: integer `5`, expected struct UpdateDocument");

    // The title is shown in full but the content by its size alone, which keeps document text out
    // of the description. The number counts UTF-8 bytes: the accented letter takes two, so five
    // letters give 6.
    EXPECT_EQ(describe_update_document({"Plan", "h\u00E9llo", std::nullopt}),
              "UpdateDocument { title: Some(\"Plan\"), content: Some(6chars), summary: None }");
    EXPECT_EQ(describe_update_document({}), "UpdateDocument { title: None, content: None, summary: None }");

    expect_round_trip(UpdateDocument{"t", "c", std::nullopt}, decode_update_document);
    expect_round_trip(UpdateDocument{}, decode_update_document);
}

// The content comes from the second argument, not from the row. The entry sets no status here, yet
// "active" appears, and lastSyncedAt repeats the row's updated_at, 2025-01-02 00:00:00.
TEST(StoredDocumentRecord, BuiltFromAnIndexRow)
{
    DocumentIndexEntry entry;
    entry.id = "doc_0123456789ab";
    entry.file_path = "/w/a.md";
    entry.file_name = "a.md";
    entry.file_hash = "abc";
    entry.title = "a.md";
    entry.created_at = "2025-01-01 00:00:00";
    entry.updated_at = "2025-01-02 00:00:00";
    const StoredDocument document = stored_document_from_entry(entry, "text");
    // Comparing the dumped text, not parsed JSON, also fixes the order of the keys and shows that
    // absent values are written as null instead of being left out.
    EXPECT_EQ(to_json(document).dump(),
              R"({"id":"doc_0123456789ab","title":"a.md","content":"text","contentType":"text/markdown",)"
              R"("summary":null,"createdAt":"2025-01-01 00:00:00","updatedAt":"2025-01-02 00:00:00",)"
              R"("deletedAt":null,"filePath":"/w/a.md","fileHash":"abc","lastSyncedAt":"2025-01-02 00:00:00",)"
              R"("category":null,"status":"active","source":null})");
    EXPECT_EQ(stored_documents_to_json({}).dump(), "[]");
}

TEST(DraftSnapshotInputRecord, DecodesAndRoundTrips)
{
    const json full = {{"virtualPath", "virtual://a"}, {"title", "T"}, {"frontmatter", "---\n---\n"},
                       {"extension", "md"}, {"targetFolder", "/w"}, {"documentId", "doc_0123456789ab"},
                       {"importId", nullptr}, {"content", ""}};
    const auto decoded = decode_draft_snapshot_input(full);
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(decoded->document_id, "doc_0123456789ab");
    EXPECT_EQ(decoded->import_id, std::nullopt);
    EXPECT_EQ(decoded->content, "");

    // The two ids may be missing altogether or null; both mean that there is no id.
    json without_ids = full;
    without_ids.erase("documentId");
    without_ids.erase("importId");
    EXPECT_TRUE(decode_draft_snapshot_input(without_ids));

    // Content is required even though it may be empty: "" was accepted above, a missing key is
    // not.
    json without_content = full;
    without_content.erase("content");
    EXPECT_EQ(refusal(decode_draft_snapshot_input, without_content), "missing field `content`");
    // For a required string, null is a type error and not a missing field, so the two cases carry
    // different messages.
    json null_title = full;
    null_title["title"] = nullptr;
    EXPECT_EQ(refusal(decode_draft_snapshot_input, null_title), "invalid type: null, expected a string");
    // Seven values leave out the last field, content. The array with eight values further down is
    // accepted, with null standing in for the document id.
    EXPECT_EQ(refusal(decode_draft_snapshot_input, json::array({"virtual://a", "T", "", "md", "/w", nullptr, nullptr})),
              "invalid length 7, expected struct DraftSnapshotInput with 8 elements");
    EXPECT_EQ(refusal(decode_draft_snapshot_input, true), "invalid type: boolean `true`, expected struct DraftSnapshotInput");
    EXPECT_TRUE(decode_draft_snapshot_input(json::array({"virtual://a", "T", "", "md", "/w", nullptr, "imp", "c"})));

    expect_round_trip(*decoded, decode_draft_snapshot_input);
    expect_round_trip(DraftSnapshotInput{"virtual://", "", "", "", "", std::nullopt, "imp_1", "x"},
                      decode_draft_snapshot_input);
}

TEST(DocumentDetailsUpdateRecord, DecodesAndRoundTrips)
{
    // nlohmann::json reads a braced list as an object when each element is a pair that starts with
    // a string, and as an array otherwise. So {"a", "b"} is a list of two tags, while memory
    // becomes an object. Its key "other" is unknown and is ignored there as well.
    const json updates = {{"title", "T"},
                          {"summary", nullptr},
                          {"tags", {"a", "b"}},
                          {"memory", {{"documentType", "nda"}, {"constraints", {"c"}}, {"other", 1}}},
                          {"properties", {{{"key", "k"}, {"value", "v"}}, {{"key", "l"}, {"value", {"x", "y"}}}}}};
    const auto decoded = decode_document_details_update(updates);
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(decoded->title, "T");
    EXPECT_EQ(decoded->summary, std::nullopt);
    ASSERT_TRUE(decoded->memory);
    EXPECT_EQ(decoded->memory->document_type, "nda");
    ASSERT_TRUE(decoded->properties);
    // A property value is either one string or a list of strings; "k" has the first form and "l"
    // the second.
    EXPECT_EQ(decoded->properties->at(1).value, PropertyValue(std::vector<std::string>{"x", "y"}));
    expect_round_trip(*decoded, decode_document_details_update);
    expect_round_trip(DocumentDetailsUpdate{}, decode_document_details_update);

    constexpr std::string_view kNoVariant = "data did not match any variant of untagged enum PropertyValue";
    // The last value is a list with one element that is not a string: a single bad element rules
    // out the list form, and nothing is converted to text.
    for (const json& value : {json(5), json(true), json(nullptr), json::object(), json::array({"a", 1})})
        EXPECT_EQ(refusal(decode_document_details_update, {{"properties", {{{"key", "k"}, {"value", value}}}}}),
                  kNoVariant)
            << value.dump();
    // A missing value key is reported as such, before the two possible forms are tried.
    EXPECT_EQ(refusal(decode_document_details_update, {{"properties", {{{"key", "k"}}}}}), "missing field `value`");
    EXPECT_EQ(refusal(decode_document_details_update, {{"properties", {json::array({"k"})}}}),
              "invalid length 1, expected struct DocumentProperty with 2 elements");
    EXPECT_EQ(refusal(decode_document_details_update, json::array({nullptr, nullptr})),
              "invalid length 2, expected struct DocumentDetailsUpdate with 6 elements");
    // The exact length rule applies to a record nested inside another, which names itself and its
    // own size in the message.
    EXPECT_EQ(refusal(decode_document_details_update, {{"memory", json::array({nullptr})}}),
              "invalid length 1, expected struct DocumentMemoryUpdate with 5 elements");
    // A lone string is not taken as a list with one tag.
    EXPECT_EQ(refusal(decode_document_details_update, {{"tags", "a"}}), "invalid type: string \"a\", expected a sequence");
    EXPECT_EQ(refusal(decode_document_details_update, {{"memory", "x"}}),
              "invalid type: string \"x\", expected struct DocumentMemoryUpdate");
    EXPECT_TRUE(decode_document_details_update(json::array({"t", nullptr, nullptr, nullptr, nullptr, nullptr})));
}

// Fields left unset show which ones are plain strings, written as "", and which are optional,
// written as null. Tags are an empty list, not null.
TEST(DocumentDetailsRecord, JsonForm)
{
    DocumentDetails details;
    details.status = "draft";
    details.word_count = 3;
    // An empty list is a value of its own and has to stay [] in the output, not turn into null or
    // an empty string.
    details.properties = {{"k", "v"}, {"l", std::vector<std::string>{}}};
    EXPECT_EQ(to_json(details).dump(),
              R"({"id":"","title":null,"summary":null,"tags":[],"category":null,"source":null,"created":"",)"
              R"("modified":"","status":"draft","wordCount":3,"memory":null,)"
              R"("properties":[{"key":"k","value":"v"},{"key":"l","value":[]}]})");
}

} // namespace
} // namespace ostrel::documents
