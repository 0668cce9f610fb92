// The conversation given to the model, read back from messages saved through the batch command on
// a real database file: which messages take part, how runs of one role and leading assistant
// messages are settled, and the pictures' references.

#include <gmock/gmock.h>

#include "chat_history/chat_fixture.hpp"
#include "chat_history/history_for_model.hpp"
#include "support/log_capture.hpp"

#include "sqlite3.h"

namespace ostrel::testing {
namespace {

using providers::ChatAttachment;
using providers::ChatMessage;

// Stores chats through the dispatcher's batch command and reads them back with
// load_chat_history_for_llm, so each expectation covers what the two do together on one database.
// Tests build JSON records, pass them to save_batch, then compare either the "role:content" lines
// from shape or the full messages from history, on which shape is built. Where a state cannot be
// reached by saving, the tests change the database underneath: exec overwrites a column, and an
// SQLite progress handler interrupts a running statement. Rows stay in the database for the length
// of a test, so later steps build on earlier saves.
class HistoryForModelTest : public ChatFixture {
protected:
    // Saves `records` as one batch, as the page does when it moves a chat.
    void save_batch(const nlohmann::json& records)
    {
        EXPECT_TRUE(answer("save_chat_messages_batch", {{"messages", records}}).is_null());
    }

    std::vector<ChatMessage> history(const std::string& document_id)
    {
        auto loaded = chat_history::load_chat_history_for_llm(*database, document_id);
        // A failed load is recorded as a test failure before the empty list is returned, so a test
        // that expects an empty conversation cannot pass because of an error.
        EXPECT_TRUE(loaded) << loaded.error().message();
        return loaded ? *loaded : std::vector<ChatMessage>{};
    }

    // "role:content" of each message.
    std::vector<std::string> shape(const std::string& document_id)
    {
        std::vector<std::string> lines;
        for (const auto& message : history(document_id))
            lines.push_back(message.role + ":" + message.content);
        return lines;
    }
};

TEST_F(HistoryForModelTest, RunsOfOneRoleKeepTheirLastMessageAndTheConversationOpensWithTheUser)
{
    struct Case {
        const char* name;
        // (type, content) in creation order; the id and time follow the position.
        std::vector<std::pair<std::string, std::string>> stored;
        std::vector<std::string> expected;
    };
    // Types other than user and assistant drop out before runs are formed: u1, r, p, u2 becomes
    // the run u1, u2 and leaves u2. In the longest case a0, a1, u1, u2, a2, u3 shrinks to a1, u2,
    // a2, u3, and the leading a1 then goes, leaving u2, a2, u3.
    const Case cases[] = {
        {"two user messages in a row", {{"user", "u1"}, {"user", "u2"}, {"assistant", "a1"}}, {"user:u2", "assistant:a1"}},
        {"leading assistant", {{"assistant", "a0"}, {"user", "u1"}, {"assistant", "a1"}}, {"user:u1", "assistant:a1"}},
        {"only the assistant", {{"assistant", "a0"}}, {}},
        {"two assistant messages in a row", {{"user", "u1"}, {"assistant", "a1"}, {"assistant", "a2"}}, {"user:u1", "assistant:a2"}},
        {"a result between user messages", {{"user", "u1"}, {"ostrel_result", "r"}, {"plan", "p"}, {"user", "u2"}}, {"user:u2"}},
        {"results never count as assistant", {{"user", "u1"}, {"ostrel_result", "r"}}, {"user:u1"}},
        {"leading assistants before a run of users",
         {{"assistant", "a0"}, {"assistant", "a1"}, {"user", "u1"}, {"user", "u2"}, {"assistant", "a2"}, {"user", "u3"}},
         {"user:u2", "assistant:a2", "user:u3"}},
        {"a type differing in case takes no part", {{"user", "u1"}, {"User", "x"}, {"Assistant", "y"}}, {"user:u1"}},
        {"empty", {}, {}},
    };
    int document = 0;
    for (const auto& test_case : cases) {
        // The cases share one database, so each gets its own document (doc_0, doc_1 and so on),
        // and the message ids are built from it; a repeated id would replace a row of an earlier
        // case.
        const std::string document_id = "doc_" + std::to_string(document++);
        // Starts as an array because a default json value is null, and the "empty" case must send
        // an empty list.
        nlohmann::json records = nlohmann::json::array();
        for (std::size_t i = 0; i < test_case.stored.size(); ++i) {
            const auto& [type, content] = test_case.stored[i];
            // The position becomes the last digit of the seconds, so the sixth message gets
            // 10:00:05. This form holds for at most ten messages in a case.
            records.push_back(message(document_id + "_m" + std::to_string(i), document_id,
                                      "2024-05-01T10:00:0" + std::to_string(i) + ".000Z", content, type));
        }
        save_batch(records);
        EXPECT_EQ(shape(document_id), test_case.expected) << test_case.name;
    }
}

TEST_F(HistoryForModelTest, MessagesComeInCreationOrderAndOnlyFromTheirDocument)
{
    // Saved out of order and interleaved with another document's chat.
    save_batch({message("m3", "doc_a", "2024-05-01T10:00:03.000Z", "u2"),
                message("x1", "doc_b", "2024-05-01T10:00:02.000Z", "other", "assistant"),
                message("m1", "doc_a", "2024-05-01T10:00:01.000Z", "u1"),
                message("m2", "doc_a", "2024-05-01T10:00:02.000Z", "a1", "assistant"),
                message("x0", "doc_b", "2024-05-01T10:00:01.000Z", "hello")});
    EXPECT_THAT(shape("doc_a"), ::testing::ElementsAre("user:u1", "assistant:a1", "user:u2"));
    EXPECT_THAT(shape("doc_b"), ::testing::ElementsAre("user:hello", "assistant:other"));
    // An empty document id matches no chat; it does not mean all of them.
    EXPECT_THAT(shape(""), ::testing::IsEmpty());
    EXPECT_THAT(shape("doc_c"), ::testing::IsEmpty());

    // A message saved without content is given with the empty text.
    auto without_content = message("m2", "doc_a", "2024-05-01T10:00:02.000Z", "", "assistant");
    // Removes the key itself, since an empty string would not test absent content. Saving under
    // the id m2 replaces the earlier a1.
    without_content.erase("content");
    // The explicit array() matters for a single record: a braced list of one json value can be
    // taken as that value instead of a list around it.
    save_batch(nlohmann::json::array({without_content}));
    // The empty assistant message still separates the two user messages. Were it left out, u1 and
    // u2 would form one run and just u2 would remain.
    EXPECT_THAT(shape("doc_a"), ::testing::ElementsAre("user:u1", "assistant:", "user:u2"));
}

TEST_F(HistoryForModelTest, PicturesAreReferencesWithEmptyDataAndAMalformedListCostsOnlyThePictures)
{
    const std::string first(64, 'a');
    const std::string second(64, 'b');
    auto with_pictures = message("m1", "doc_a", "2024-05-01T10:00:01.000Z", "look");
    with_pictures["attachments"] = {
        {{"id", first}, {"mime", "image/png"}, {"width", 640}, {"height", 480}, {"name", "plan.png"}, {"byteSize", 10}},
        {{"id", second}, {"mime", "image/jpeg"}},
    };
    auto damaged = message("m2", "doc_a", "2024-05-01T10:00:02.000Z", "ok", "assistant");
    damaged["attachments"] = {{{"id", first}, {"mime", "image/png"}}};
    save_batch({with_pictures, damaged, message("m3", "doc_a", "2024-05-01T10:00:03.000Z", "plain")});

    LogCapture log;
    auto loaded = history("doc_a");
    ASSERT_EQ(loaded.size(), 3u);
    // Keys missing from the stored reference come back as empty optionals, and byteSize has no
    // counterpart in the expected attachment. The picture's bytes are not loaded here: data stays
    // empty.
    EXPECT_EQ(loaded[0].attachments,
              (std::vector<ChatAttachment>{
                  {.id = first, .media_type = "image/png", .data = "", .width = 640, .height = 480, .name = "plan.png"},
                  {.id = second, .media_type = "image/jpeg", .data = "", .width = {}, .height = {}, .name = {}},
              }));
    EXPECT_EQ(loaded[1].attachments.size(), 1u);
    EXPECT_TRUE(loaded[2].attachments.empty());
    EXPECT_TRUE(log.lines().empty());

    struct Case {
        const char* stored;
        const char* why;
    };
    const Case damaged_lists[] = {
        {"not json", "expected value at line 1 column 2"},
        {R"({"id":"x","mime":"image/png"})", "invalid type: map, expected a sequence"},
        {R"([{"id":"x"}])", "missing field `mime`"},
        {R"([{"id":"x","mime":"image/png","id":"y"}])", "duplicate field `id`"},
    };
    for (const auto& test_case : damaged_lists) {
        // Writes the column directly, past the save command. The text stands between single quotes
        // in the SQL, so a new case must not contain a single quote.
        exec(std::string("UPDATE chat_messages SET attachments = '") + test_case.stored + "' WHERE id = 'm2'");
        // Cleared for each case, because the check below compares the whole log and expects
        // exactly one line.
        log.clear();
        loaded = history("doc_a");
        // The damaged m2 must keep its place: without this assistant message, m1 and m3 would be
        // neighbouring user messages and the size would be 1.
        ASSERT_EQ(loaded.size(), 3u) << test_case.stored;
        EXPECT_EQ(loaded[1].content, "ok");
        EXPECT_TRUE(loaded[1].attachments.empty()) << test_case.stored;
        // The damage stays within its row; the pictures of m1 are still read.
        EXPECT_EQ(loaded[0].attachments.size(), 2u);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"ostrel_lib::commands::chat_history: [chat] malformed "
                                                        "attachments column, dropping metadata: " +
                                                        std::string(test_case.why)})
            << test_case.stored;
    }

    // A key the reference does not name may stand twice.
    exec(R"(UPDATE chat_messages SET attachments = '[{"id":"x","mime":"image/png","byteSize":1,"byteSize":2}]' WHERE id = 'm2')");
    EXPECT_EQ(history("doc_a")[1].attachments.size(), 1u);
}

// A failure while stepping (here an interrupt; in use a busy or damaged file) fails the reading: the
// rows come oldest first, so a conversation cut there would lose exactly its newest messages.
TEST_F(HistoryForModelTest, AFailureWhileSteppingFailsTheReading)
{
    nlohmann::json records = nlohmann::json::array();
    // Roles alternate from user on, so no message is merged or dropped and all 50 should come
    // back. Numbering from 100 keeps the digits at equal length, so text order and number order
    // agree ("10" would sort before "2").
    for (int msg_idx = 0; msg_idx < 50; ++msg_idx)
        records.push_back(message("m" + std::to_string(100 + msg_idx), "doc_a", std::to_string(100 + msg_idx), "text",
                                  msg_idx % 2 == 0 ? "user" : "assistant"));
    save_batch(records);
    // SQLite calls the handler about every 200 virtual machine instructions, and its non-zero
    // result interrupts the statement. The lock is a temporary that ends with this statement, so
    // it is not held while the loader runs.
    sqlite3_progress_handler(database->lock()->handle(), 200, [](void*) { return 1; }, nullptr);
    // Called directly because history would record the expected error as a test failure.
    auto loaded = chat_history::load_chat_history_for_llm(*database, "doc_a");
    // The handler stays on the connection until removed. It goes before the assertions, since
    // ASSERT_FALSE may leave the test early and the last reading must run undisturbed.
    sqlite3_progress_handler(database->lock()->handle(), 0, nullptr, nullptr);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message(), "interrupted");
    EXPECT_EQ(history("doc_a").size(), 50u);
}

} // namespace
} // namespace ostrel::testing
