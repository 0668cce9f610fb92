// The chat search through the dispatcher on a real database file: stemming, the limit and the
// document filter, the full-text index after re-saving, deleting and clearing (old words are not
// found again, and FTS5's own integrity check passes), and a malformed query set against a real
// failure while stepping.

#include <gmock/gmock.h>

#include "chat_history/chat_fixture.hpp"

#include "sqlite3.h"

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ChatSearchTest : public ChatFixture {
protected:
    std::vector<std::string> found_ids(nlohmann::json args)
    {
        std::vector<std::string> ids;
        for (const auto& hit : answer("search_chat_messages", std::move(args)))
            ids.push_back(hit["message"]["id"]);
        return ids;
    }

    void save(const nlohmann::json& record) { EXPECT_TRUE(answer("save_chat_message", {{"message", record}}).is_null()); }

    // FTS5's check that the index matches the content table (it fails with "database disk image is
    // malformed" when they disagree).
    void expect_index_intact()
    {
        auto locked = database->lock();
        auto checked = locked->execute_batch("INSERT INTO chat_messages_fts(chat_messages_fts, rank) VALUES('integrity-check', 1)");
        EXPECT_TRUE(checked) << checked.error().message();
    }
};

TEST_F(ChatSearchTest, FindsInflectedFormsBestFirstWithinTheLimit)
{
    save(message("m1", "doc_a", "1", "Apples are red"));
    save(message("m2", "doc_a", "2", "An apple a day, apple pie, apple juice"));
    save(message("m3", "doc_b", "3", "APPLE"));
    save(message("m4", "doc_b", "4", "bananas"));
    auto result_only = message("m5", "doc_b", "5", "");
    result_only["thinking"] = "apple";
    result_only["resultData"] = {{"textResult", "apple"}};
    save(result_only);

    const auto hits = answer("search_chat_messages", {{"query", "apple"}});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].size(), 2u);
    EXPECT_TRUE(hits[0]["rank"].is_number_float());
    EXPECT_LE(hits[0]["rank"].get<double>(), hits[1]["rank"].get<double>());
    EXPECT_LE(hits[1]["rank"].get<double>(), hits[2]["rank"].get<double>());
    const auto body = post_json("search_chat_messages", {{"query", "apple"}, {"limit", 1}}).body;
    const auto first = nlohmann::ordered_json::parse(body).at(0);
    EXPECT_EQ(first.begin().key(), "message");
    EXPECT_EQ(first["message"].begin().key(), "id");

    EXPECT_THAT(found_ids({{"query", "apple"}, {"documentId", "doc_b"}}), ElementsAre("m3"));
    EXPECT_THAT(found_ids({{"query", "apple"}, {"documentId", ""}}), IsEmpty());
    EXPECT_THAT(found_ids({{"query", "apple"}, {"limit", 0}}), IsEmpty());
    EXPECT_EQ(found_ids({{"query", "apple"}, {"limit", 2}}).size(), 2u);
    EXPECT_THAT(found_ids({{"query", "\"apple pie\""}}), ElementsAre("m2"));
    EXPECT_THAT(found_ids({{"query", "appl*"}, {"documentId", "doc_b"}}), ElementsAre("m3"));
    EXPECT_THAT(found_ids({{"query", "apple NOT juice"}, {"documentId", "doc_a"}}), ElementsAre("m1"));

    for (int msg_idx = 0; msg_idx < 25; ++msg_idx)
        save(message("many" + std::to_string(msg_idx), "doc_c", std::to_string(msg_idx), "pear"));
    EXPECT_EQ(found_ids({{"query", "pear"}}).size(), 20u);
    EXPECT_EQ(found_ids({{"query", "pear"}, {"limit", nullptr}}).size(), 20u);
    EXPECT_EQ(found_ids({{"query", "pear"}, {"limit", -1}}).size(), 25u);

    EXPECT_EQ(refusal("search_chat_messages"),
              "invalid args `query` for command `search_chat_messages`: command search_chat_messages missing required "
              "key query");
    EXPECT_EQ(refusal("search_chat_messages", {{"query", "pear"}, {"limit", "5"}}),
              "invalid args `limit` for command `search_chat_messages`: invalid type: string \"5\", expected i64");
}

// Re-saving a message used to delete its row without the delete trigger, leaving the old words in
// the index under a rowid that a later, unrelated message could take.
TEST_F(ChatSearchTest, TheIndexForgetsReplacedDeletedAndClearedText)
{
    save(message("m1", "doc_a", "1", "apples are red"));
    save(message("m1", "doc_a", "1", "bananas are yellow"));
    EXPECT_THAT(found_ids({{"query", "apples"}}), IsEmpty());
    EXPECT_THAT(found_ids({{"query", "bananas"}}), ElementsAre("m1"));
    expect_index_intact();

    save(message("m2", "doc_a", "2", "cherries are dark"));
    EXPECT_TRUE(answer("save_chat_messages_batch", {{"messages", {message("m2", "doc_a", "2", "plums are sweet")}}}).is_null());
    EXPECT_TRUE(answer("delete_chat_message", {{"messageId", "m1"}}).is_null());
    EXPECT_THAT(found_ids({{"query", "bananas OR cherries"}}), IsEmpty());
    expect_index_intact();

    EXPECT_TRUE(answer("clear_all_chat_messages").is_null());
    save(message("m3", "doc_b", "3", "totally unrelated"));
    save(message("m4", "doc_b", "4", "another one"));
    for (const char* word : {"apples", "bananas", "cherries", "plums"})
        EXPECT_THAT(found_ids({{"query", word}}), IsEmpty()) << word;
    EXPECT_THAT(found_ids({{"query", "unrelated"}}), ElementsAre("m3"));
    expect_index_intact();
    EXPECT_EQ(count("SELECT COUNT(*) FROM chat_messages_fts_docsize"), 2);
}

TEST_F(ChatSearchTest, AMalformedQueryFindsNothingWhileAFailedStepIsAnError)
{
    for (int msg_idx = 0; msg_idx < 50; ++msg_idx)
        save(message("m" + std::to_string(msg_idx), "doc_a", std::to_string(msg_idx), "needle in text"));
    for (const char* query : {"\"unbalanced", "AND", "needle AND", "(needle", "nosuchcolumn:needle", "*"})
        EXPECT_THAT(found_ids({{"query", query}}), IsEmpty()) << query;

    sqlite3_progress_handler(database->lock()->handle(), 50, [](void*) { return 1; }, nullptr);
    EXPECT_EQ(refusal("search_chat_messages", {{"query", "needle"}, {"limit", -1}}), "interrupted");
    sqlite3_progress_handler(database->lock()->handle(), 0, nullptr, nullptr);

    // A damaged index fails the search with the database's message instead of answering short.
    exec("UPDATE chat_messages_fts_data SET block = x'00ff00ff00ff00ff' WHERE id > 10");
    EXPECT_EQ(refusal("search_chat_messages", {{"query", "needle"}}), "database disk image is malformed");
}

TEST_F(ChatSearchTest, AMissingIndexIsReportedWithTheDatabasesMessage)
{
    exec("DROP TABLE chat_messages_fts");
    EXPECT_EQ(refusal("search_chat_messages", {{"query", "anything"}}), "no such table: chat_messages_fts");
}

} // namespace
} // namespace ostrel::testing
