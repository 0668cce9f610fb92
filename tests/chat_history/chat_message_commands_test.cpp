// The chat message commands through the dispatcher on a real database file: the refusals of the
// record reader, what a saved message reads back as and how its row is stored, the listing's order
// and limits, the batch as one transaction, re-keying and the three ways of deleting, damaged rows,
// and a failure while stepping through the rows.

#include <gmock/gmock.h>

#include "chat_history/chat_fixture.hpp"
#include "support/log_capture.hpp"

#include "sqlite3.h"

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// GoogleTest constructs a new fixture for each test, so every test starts with its own folder and
// database and no rows from another test.
class ChatMessageCommandsTest : public ChatFixture {
protected:
    // Keeps the ids in the order of the answer, so comparing them with ElementsAre checks the
    // sorting as well as the selection.
    std::vector<std::string> listed_ids(nlohmann::json args)
    {
        std::vector<std::string> ids;
        for (const auto& record : answer("get_chat_messages", std::move(args)))
            ids.push_back(record["id"]);
        return ids;
    }

    void save(const nlohmann::json& record) { EXPECT_TRUE(answer("save_chat_message", {{"message", record}}).is_null()); }
};

TEST_F(ChatMessageCommandsTest, RecordsThatDoNotReadAreRefusedAndNothingIsStored)
{
    struct Case {
        const char* key;
        nlohmann::json value; // the new value; a discarded value removes the key
        std::string detail;
    };
    // No parsed JSON document holds a discarded value, so it can mean removal while nullptr stays
    // free for the cases that send a real null.
    const nlohmann::json removed = nlohmann::json::value_t::discarded;
    // An i32 runs from -2147483648 to 2147483647, so the last two cases lie one step beyond either
    // end. The value 2.0 is refused although it is whole, because the JSON number type decides and
    // not the value.
    const Case cases[] = {
        {"id", removed, "missing field `id`"},
        {"documentId", removed, "missing field `documentId`"},
        {"messageType", removed, "missing field `messageType`"},
        {"createdAt", removed, "missing field `createdAt`"},
        {"id", 5, "invalid type: integer `5`, expected a string"},
        {"id", nullptr, "invalid type: null, expected a string"},
        {"content", true, "invalid type: boolean `true`, expected a string"},
        {"isActive", "yes", "invalid type: string \"yes\", expected a boolean"},
        {"annotationCount", nullptr, "invalid type: null, expected i32"},
        {"annotationCount", 2.5, "invalid type: floating point `2.5`, expected i32"},
        {"annotationCount", 2.0, "invalid type: floating point `2.0`, expected i32"},
        {"annotationCount", 2147483648LL, "invalid value: integer `2147483648`, expected i32"},
        {"annotationCount", -2147483649LL, "invalid value: integer `-2147483649`, expected i32"},
    };
    for (const auto& test_case : cases) {
        // Built anew for each case, so that one case's broken key cannot cause the next one's
        // refusal.
        auto record = message("m1", "doc_a", "2024-05-01T10:00:00.000Z", "hello");
        if (test_case.value.is_discarded())
            record.erase(test_case.key);
        else
            record[test_case.key] = test_case.value;
        EXPECT_EQ(refusal("save_chat_message", {{"message", record}}),
                  "invalid args `message` for command `save_chat_message`: " + test_case.detail)
            << test_case.key << " = " << test_case.value.dump();
        // The broken record comes second, after a valid m0. The row count at the end of the
        // refusals therefore also shows that m0 was not stored before the batch failed.
        EXPECT_EQ(refusal("save_chat_messages_batch", {{"messages", {message("m0", "doc_a", "t"), record}}}),
                  "invalid args `messages` for command `save_chat_messages_batch`: " + test_case.detail);
    }
    EXPECT_EQ(refusal("save_chat_message", {{"message", "m1"}}),
              "invalid args `message` for command `save_chat_message`: invalid type: string \"m1\", expected struct "
              "ChatMessageRecord");
    // An empty document id passes the record reader, being a string, and is refused by a later
    // check whose text names the message instead of the argument.
    EXPECT_EQ(refusal("save_chat_message", {{"message", message("m1", "", "t")}}),
              "Cannot save chat message m1: document_id is empty");
    EXPECT_EQ(count("SELECT COUNT(*) FROM chat_messages"), 0);

    // The extremes of the count and the optional fields' nulls are accepted.
    auto record = message("m1", "doc_a", "t");
    record["annotationCount"] = -2147483648LL;
    // annotationCount is left out of this list because null is refused for it, as the table above
    // shows, while content and isActive accept null.
    for (const char* key : {"source", "content", "thinking", "resultData", "toolCalls", "attachments", "inputContext",
                            "status", "isActive", "filePath"})
        record[key] = nullptr;
    save(record);
    EXPECT_EQ(answer("get_chat_messages", {{"documentId", "doc_a"}})[0]["annotationCount"], -2147483648LL);
}

TEST_F(ChatMessageCommandsTest, ArgumentsOfTheOtherCommandsAreChecked)
{
    EXPECT_EQ(refusal("get_chat_messages", {{"documentId", "doc_a"}, {"limit", 1.5}}),
              "invalid args `limit` for command `get_chat_messages`: invalid type: floating point `1.5`, expected i64");
    // This is 2 to the power 63, one more than the largest i64, so the literal has to be unsigned
    // to be written at all.
    EXPECT_EQ(refusal("get_chat_messages", {{"documentId", "doc_a"}, {"limit", 9223372036854775808ULL}}),
              "invalid args `limit` for command `get_chat_messages`: invalid value: integer `9223372036854775808`, "
              "expected i64");
    EXPECT_EQ(refusal("get_chat_messages", {{"documentId", 7}}),
              "invalid args `documentId` for command `get_chat_messages`: invalid type: integer `7`, expected a string");
    // A call without the keys and a call with both keys null get the same refusal.
    EXPECT_EQ(refusal("get_chat_messages"), "Either document_id or file_path must be provided");
    EXPECT_EQ(refusal("get_chat_messages", {{"documentId", nullptr}, {"filePath", nullptr}}),
              "Either document_id or file_path must be provided");
    EXPECT_EQ(refusal("clear_chat_messages"), "Either document_id or file_path must be provided");
    EXPECT_EQ(refusal("delete_chat_message"),
              "invalid args `messageId` for command `delete_chat_message`: command delete_chat_message missing "
              "required key messageId");
    EXPECT_EQ(refusal("rekey_chat_messages", {{"fromId", "a"}}),
              "invalid args `toId` for command `rekey_chat_messages`: command rekey_chat_messages missing required "
              "key toId");
    // The JSON library reads a braced list of pairs that start with a string as an object, so this
    // sends {"id":"x"} where an array belongs.
    EXPECT_EQ(refusal("save_chat_messages_batch", {{"messages", {{"id", "x"}}}}),
              "invalid args `messages` for command `save_chat_messages_batch`: invalid type: map, expected a sequence");
    EXPECT_EQ(refusal("save_chat_messages_batch", {{"messages", nlohmann::json::array({"x"})}}),
              "invalid args `messages` for command `save_chat_messages_batch`: invalid type: string \"x\", expected "
              "struct ChatMessageRecord");
}

TEST_F(ChatMessageCommandsTest, ASavedMessageReadsBackAsItWasSentAndIsStoredInItsColumns)
{
    nlohmann::json full = message("msg_1714557600000_k3j9x0a", "doc_a", "2024-05-01T10:00:00.000Z", "Summarise this",
                                  "text_result");
    full["source"] = {{"type", "ostrel"}, {"ostrelId", "summarize"}, {"icon", "✨"}};
    full["thinking"] = "First, read it.";
    full["resultData"] = {{"textResult", {{"text", "Short."}, {"b", 1}, {"a", 2.5}}}, {"cutOff", true}};
    full["toolCalls"] = nlohmann::json::array({{{"name", "read"}, {"args", nlohmann::json::object()}}});
    full["attachments"] = nlohmann::json::array({{{"id", std::string(64, 'a')}, {"mime", "image/png"}, {"byteSize", 3}}});
    full["inputContext"] = {{"selection", "x"}};
    full["status"] = "applied";
    full["isActive"] = true;
    full["annotationCount"] = 4;
    full["filePath"] = "/w/a.md";
    // A key the record does not know is dropped without a refusal, which is why it is erased from
    // the expected value below.
    full["unknownKey"] = "ignored";
    save(full);

    const auto listed = answer("get_chat_messages", {{"documentId", "doc_a"}});
    ASSERT_EQ(listed.size(), 1u);
    auto expected = full;
    expected.erase("unknownKey");
    // Objects of this JSON type compare without regard to the order in which keys were sent, so
    // the order needs the separate check that follows.
    EXPECT_EQ(listed[0], expected);

    // The page receives the fifteen keys in the record's order.
    const auto body = post_json("get_chat_messages", {{"documentId", "doc_a"}}).body;
    std::vector<std::string> keys;
    // ordered_json keeps the keys as they stand in the text, where the plain type would sort them.
    // That is also why the raw body from the bridge is read here and not the value from answer.
    const auto first = nlohmann::ordered_json::parse(body).at(0);
    for (auto member = first.begin(); member != first.end(); ++member)
        keys.push_back(member.key());
    EXPECT_THAT(keys, ElementsAre("id", "documentId", "messageType", "source", "createdAt", "content", "thinking",
                                  "resultData", "toolCalls", "attachments", "inputContext", "status", "isActive",
                                  "annotationCount", "filePath"));

    // The row: the role follows the type, JSON columns are compact with keys in byte order.
    EXPECT_THAT(column("SELECT role || '|' || is_active || '|' || annotation_count || '|' || file_path FROM chat_messages"),
                ElementsAre("assistant|1|4|/w/a.md"));
    // The record was filled with textResult before cutOff and with text, b, a inside it; the
    // stored text has cutOff first and a, b, text inside.
    EXPECT_THAT(column("SELECT result_data FROM chat_messages"),
                ElementsAre(R"({"cutOff":true,"textResult":{"a":2.5,"b":1,"text":"Short."}})"));
    EXPECT_THAT(column("SELECT source FROM chat_messages"), ElementsAre(R"({"icon":"✨","ostrelId":"summarize","type":"ostrel"})"));

    // The least record: absent fields are NULL (never the text "null"), content the empty text,
    // isActive 0 and false, the count 0; the type compares exactly.
    save(message("m2", "doc_b", "2024-05-01T10:00:01.000Z", "", "User"));
    // message() sets content even when it is empty, so the key must be erased to send a record
    // without it. This save replaces the m2 row written just above, and the checks below read the
    // replacement.
    auto least = message("m2", "doc_b", "2024-05-01T10:00:01.000Z", "", "User");
    least.erase("content");
    save(least);
    // In SQL a single NULL makes a whole || chain NULL, so quote() turns it into text first. The
    // expected string reads as eight NULLs, the bar, '' for content, 0 for is_active, 0 for the
    // count, and the role assistant, since "User" with a capital does not count as a user message.
    EXPECT_THAT(column("SELECT quote(source) || quote(result_data) || quote(tool_calls) || quote(attachments) || "
                       "quote(input_context) || quote(thinking) || quote(status) || quote(file_path) || '|' || "
                       "quote(content) || is_active || annotation_count || role FROM chat_messages WHERE id = 'm2'"),
                ElementsAre("NULLNULLNULLNULLNULLNULLNULLNULL|''00assistant"));
    const auto read_back = answer("get_chat_messages", {{"documentId", "doc_b"}})[0];
    EXPECT_EQ(read_back["content"], "");
    EXPECT_EQ(read_back["isActive"], false);
    EXPECT_EQ(read_back["annotationCount"], 0);
    EXPECT_TRUE(read_back["filePath"].is_null());
    EXPECT_TRUE(read_back["resultData"].is_null());
}

TEST_F(ChatMessageCommandsTest, TheFilePathComesFromTheDocumentIndexUnlessTheMessageHasOne)
{
    exec("INSERT INTO document_index (id, file_path, file_name, file_hash, file_modified_at, title) "
         "VALUES ('doc_a', '/w/notes/a.md', 'a.md', 'h', 'now', 'A')");
    save(message("m1", "doc_a", "1", "looked up"));
    // The test for an own path is whether the message carries one, not whether it has text: the
    // empty path is stored as '' and is not replaced from the index, although doc_a is indexed.
    auto own = message("m2", "doc_a", "2", "own path");
    own["filePath"] = "";
    save(own);
    save(message("m3", "doc_unindexed", "3", "no path"));
    EXPECT_THAT(column("SELECT id || '=' || quote(file_path) FROM chat_messages ORDER BY id"),
                ElementsAre("m1='/w/notes/a.md'", "m2=''", "m3=NULL"));

    // A listing or clearing by path matches the path stored with each message; the document id
    // wins when both are given.
    EXPECT_THAT(listed_ids({{"filePath", "/w/notes/a.md"}}), ElementsAre("m1"));
    // The two arguments point at different messages. A path that won would give m1, and a
    // combination of both conditions would give nothing, so m3 proves that the document id alone
    // decides.
    EXPECT_THAT(listed_ids({{"documentId", "doc_unindexed"}, {"filePath", "/w/notes/a.md"}}), ElementsAre("m3"));
    // After the index has moved on, clearing by the old path still removes m1, because its row
    // keeps the path it was saved with.
    exec("UPDATE document_index SET file_path = '/w/moved/a.md'");
    EXPECT_TRUE(answer("clear_chat_messages", {{"filePath", "/w/notes/a.md"}}).is_null());
    EXPECT_THAT(column("SELECT id FROM chat_messages ORDER BY id"), ElementsAre("m2", "m3"));
}

TEST_F(ChatMessageCommandsTest, ListingRunsFromTheOldestAndTheLimitKeepsTheFirst)
{
    for (const auto& [id, created] : std::vector<std::pair<std::string, std::string>>{
             {"c", "2024-05-01T10:00:03.000Z"}, {"a", "2024-05-01T10:00:01.000Z"}, {"e", "2024-05-01T10:00:05.000Z"},
             {"b", "2024-05-01T10:00:02.000Z"}, {"d", "2024-05-01T10:00:04.000Z"}})
        save(message(id, "doc_a", created, "text " + id));
    // This message is older than the others, so it would come first in the listings below if the
    // document filter let it through.
    save(message("other", "doc_b", "2024-05-01T09:00:00.000Z"));

    EXPECT_THAT(listed_ids({{"documentId", "doc_a"}}), ElementsAre("a", "b", "c", "d", "e"));
    EXPECT_THAT(listed_ids({{"documentId", "doc_a"}, {"limit", 2}}), ElementsAre("a", "b"));
    EXPECT_THAT(listed_ids({{"documentId", "doc_a"}, {"limit", 0}}), IsEmpty());
    // A negative limit means no limit, as in SQLite's own LIMIT, and so does null, whereas 0 gives
    // an empty list.
    EXPECT_THAT(listed_ids({{"documentId", "doc_a"}, {"limit", -1}}), ElementsAre("a", "b", "c", "d", "e"));
    EXPECT_THAT(listed_ids({{"documentId", "doc_a"}, {"limit", nullptr}}), ElementsAre("a", "b", "c", "d", "e"));
    EXPECT_THAT(listed_ids({{"documentId", ""}}), IsEmpty());
    EXPECT_THAT(listed_ids({{"documentId", "doc_none"}}), IsEmpty());

    // Saving a stored id replaces the whole row, which moves to its new creation time.
    auto again = message("a", "doc_a", "2024-05-01T10:00:06.000Z", "rewritten");
    save(again);
    // Until here the order by id and the order by time were the same. Moving a to 10:00:06, past e
    // at 10:00:05, shows that the time decides.
    EXPECT_THAT(listed_ids({{"documentId", "doc_a"}}), ElementsAre("b", "c", "d", "e", "a"));
    EXPECT_EQ(answer("get_chat_messages", {{"documentId", "doc_a"}})[4]["content"], "rewritten");
    EXPECT_EQ(count("SELECT COUNT(*) FROM chat_messages WHERE id = 'a'"), 1);
}

TEST_F(ChatMessageCommandsTest, ABatchIsStoredWholeOrNotAtAll)
{
    save(message("kept", "doc_a", "1", "before"));
    EXPECT_TRUE(answer("save_chat_messages_batch", {{"messages", nlohmann::json::array()}}).is_null());

    // The record with the empty document id stands between two valid ones, so m1 would be left
    // behind if rows were kept up to the failure.
    const nlohmann::json failing = {message("m1", "doc_b", "1", "one"), message("m2", "", "2", "two"),
                                    message("m3", "doc_b", "3", "three")};
    EXPECT_EQ(refusal("save_chat_messages_batch", {{"messages", failing}}),
              "Cannot save chat message m2: document_id is empty");
    // A database failure in the middle (a trigger refusing the third row) rolls back the first two,
    // the replaced row included.
    exec("CREATE TEMP TRIGGER refuse_m3 BEFORE INSERT ON chat_messages WHEN NEW.id = 'm3' "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    // RAISE(ABORT) undoes just the failing statement, so the replaced kept row and the new m1
    // disappear only if the command rolls back its whole transaction. The refusal carries the
    // trigger's own text.
    EXPECT_EQ(refusal("save_chat_messages_batch",
                      {{"messages", {message("kept", "doc_a", "1", "after"), message("m1", "doc_b", "1"),
                                     message("m3", "doc_b", "3")}}}),
              "refused by the test");
    exec("DROP TRIGGER refuse_m3");
    // One check for both failed batches: neither m1 nor m3 is there, and kept has its first
    // content again.
    EXPECT_THAT(column("SELECT id || '=' || content FROM chat_messages"), ElementsAre("kept=before"));
    // The full-text index has to be rolled back along with the table, or a search would find the
    // word from the undone replacement.
    EXPECT_EQ(count("SELECT COUNT(*) FROM chat_messages_fts WHERE chat_messages_fts MATCH 'after'"), 0);

    EXPECT_TRUE(answer("save_chat_messages_batch", {{"messages", {message("m1", "doc_b", "1", "one"),
                                                                   message("m2", "doc_b", "2", "two")}}})
                    .is_null());
    EXPECT_THAT(listed_ids({{"documentId", "doc_b"}}), ElementsAre("m1", "m2"));
}

TEST_F(ChatMessageCommandsTest, RekeyingMovesADocumentsChatAndLogsIt)
{
    // The digit of the id becomes the second, so m2 is created at 10:00:02 and the listing order
    // after the move is known.
    for (const char* id : {"m1", "m2", "m3"})
        save(message(id, "doc_old", std::string("2024-05-01T10:00:0") + id[1] + ".000Z", id));
    auto with_path = message("m4", "doc_other", "4");
    with_path["filePath"] = "/w/x.md";
    save(with_path);

    LogCapture logs;
    // Moving a chat onto its own id reports 0 even though doc_old has three messages. Like the
    // move of an unknown id, it writes no log line.
    EXPECT_EQ(answer("rekey_chat_messages", {{"fromId", "doc_old"}, {"toId", "doc_old"}}), 0);
    EXPECT_EQ(answer("rekey_chat_messages", {{"fromId", "doc_none"}, {"toId", "doc_new"}}), 0);
    EXPECT_THAT(logs.lines(), IsEmpty());
    EXPECT_EQ(answer("rekey_chat_messages", {{"fromId", "doc_old"}, {"toId", "doc_new"}}), 3);
    EXPECT_TRUE(logs.contains("ostrel_lib::commands::chat_history: [rekey_chat_messages] migrated 3 message(s): "
                              "doc_old → doc_new"));
    EXPECT_THAT(listed_ids({{"documentId", "doc_new"}}), ElementsAre("m1", "m2", "m3"));
    EXPECT_THAT(listed_ids({{"documentId", "doc_old"}}), IsEmpty());
    // An empty target id is accepted here, although saving a message with an empty document id is
    // refused. The row keeps its file path.
    EXPECT_EQ(answer("rekey_chat_messages", {{"fromId", "doc_other"}, {"toId", ""}}), 1);
    EXPECT_THAT(column("SELECT quote(document_id) || file_path FROM chat_messages WHERE id = 'm4'"),
                ElementsAre("''/w/x.md"));
}

TEST_F(ChatMessageCommandsTest, MessagesAreDeletedOneByOneByDocumentOrAll)
{
    for (const auto& [id, doc] : std::vector<std::pair<std::string, std::string>>{
             {"a1", "doc_a"}, {"a2", "doc_a"}, {"b1", "doc_b"}, {"c1", "doc_c"}})
        save(message(id, doc, id));
    EXPECT_TRUE(answer("delete_chat_message", {{"messageId", "a1"}}).is_null());
    // Deleting an id that is not stored succeeds with the same null answer, so a repeated delete
    // is no error for the caller.
    EXPECT_TRUE(answer("delete_chat_message", {{"messageId", "not-stored"}}).is_null());
    EXPECT_TRUE(answer("clear_chat_messages", {{"documentId", "doc_b"}}).is_null());
    // a2 shows that the single delete left the rest of its document alone, and c1 that the
    // clearing stayed within doc_b.
    EXPECT_THAT(column("SELECT id FROM chat_messages ORDER BY id"), ElementsAre("a2", "c1"));
    EXPECT_TRUE(answer("clear_all_chat_messages").is_null());
    EXPECT_EQ(count("SELECT COUNT(*) FROM chat_messages"), 0);
    EXPECT_THAT(listed_ids({{"documentId", "doc_a"}}), IsEmpty());
}

TEST_F(ChatMessageCommandsTest, DamagedValuesReadAsNoneAndUnreadableRowsAreLeftOutByName)
{
    auto record = message("good", "doc_a", "1", "fine");
    record["resultData"] = {{"textResult", "x"}};
    save(record);
    save(message("bad_count", "doc_a", "2"));
    save(message("bad_active", "doc_a", "3"));
    save(message("plain", "doc_a", "4"));
    // The damage is written with SQL after the saves, because the save command would refuse the
    // bad count and the text in isActive.
    exec("UPDATE chat_messages SET result_data = '{damaged' WHERE id = 'good'");
    // This is 2 to the power 32. It fits SQLite's 64-bit integers but not an i32, and cutting it
    // to 32 bits would give a believable 0, so the reader has to check the range.
    exec("UPDATE chat_messages SET annotation_count = 4294967296 WHERE id = 'bad_count'");
    exec("UPDATE chat_messages SET is_active = 'yes' WHERE id = 'bad_active'");

    LogCapture logs;
    const auto listed = answer("get_chat_messages", {{"documentId", "doc_a"}});
    // An ASSERT, because the lines below index two entries and must not run on a shorter list.
    ASSERT_EQ(listed.size(), 2u);
    // Broken JSON in an optional column costs the message that one field, while a bad count or
    // active flag costs the whole row.
    EXPECT_EQ(listed[0]["id"], "good");
    EXPECT_TRUE(listed[0]["resultData"].is_null());
    EXPECT_EQ(listed[1]["id"], "plain");
    EXPECT_TRUE(logs.contains("[chat] skipping unreadable chat message bad_count"));
    EXPECT_TRUE(logs.contains("[chat] skipping unreadable chat message bad_active"));
}

// A failure while stepping (here an interrupt; in use a busy or damaged file) fails the listing: the
// page moves a chat by saving the list it got and clearing the old id, so a shortened list would
// lose the messages it missed.
TEST_F(ChatMessageCommandsTest, AFailureWhileSteppingFailsTheListing)
{
    for (int msg_idx = 0; msg_idx < 50; ++msg_idx)
        save(message("m" + std::to_string(100 + msg_idx), "doc_a", std::to_string(100 + msg_idx), "text"));
    // SQLite calls the handler about every 200 virtual machine instructions, and its nonzero
    // result interrupts the running statement. Fifty rows give the listing enough work to reach
    // that point. The temporary from lock() ends with this statement, before the listing needs the
    // database.
    sqlite3_progress_handler(database->lock()->handle(), 200, [](void*) { return 1; }, nullptr);
    EXPECT_EQ(refusal("get_chat_messages", {{"documentId", "doc_a"}}), "interrupted");
    // Removes the handler, which would otherwise interrupt the next listing too. The full fifty
    // messages then show that the failure left both the rows and the connection usable.
    sqlite3_progress_handler(database->lock()->handle(), 0, nullptr, nullptr);
    EXPECT_EQ(answer("get_chat_messages", {{"documentId", "doc_a"}}).size(), 50u);
}

} // namespace
} // namespace ostrel::testing
