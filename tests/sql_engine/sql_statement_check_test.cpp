// The static check of recipe queries, one table of query texts: the first word, the write
// keywords, the schema tables, common table expression names, the `from` comma lists, and the
// Unicode meaning of the text (full lower-casing, word characters, white space, boundaries).
// The error texts of the seven kinds are checked here too.

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sql_engine/sql_engine_error.hpp"
#include "sql_engine/sql_statement_check.hpp"

namespace ostrel {
namespace {

struct CheckCase {
    const char* query;
    const char* error; // empty: the query passes
};

TEST(SqlStatementCheckTest, EachGuardOfTheCheck)
{
    const CheckCase cases[] = {
        // The first word: a prefix test after white space (Unicode white space included).
        {"  SeLeCt 1", ""},
        {"selectx 1", ""},
        {"\u3000\u0085select 1", ""},
        {"WITH t AS (SELECT 1) SELECT * FROM t", ""},
        {"-- note\nselect 1", "Only SELECT queries are allowed"},
        {"pragma table_info(tags)", "Only SELECT queries are allowed"},
        // Write keywords anywhere, literals included; only whole words.
        {"select title from document_index where title = 'drop'", "Forbidden SQL keyword: drop"},
        {"select updated_at, created_at from document_index", ""},
        {"select REPLACE(name, 'a', 'b') from tags", "Forbidden SQL keyword: replace"},
        {"select * from tags where name = :update", "Forbidden SQL keyword: update"},
        {"select 1; ATTACH 'x.db' as x", "Forbidden SQL keyword: attach"},
        {"select ådrop, drop_x, dropé from tags", ""},
        {"select 1 from tags where name = 'x'\u00a0delete", "Forbidden SQL keyword: delete"},
        // The schema tables.
        {"select * from sqlite_master", "Access to table 'sqlite_master' is not allowed"},
        {"select name from SQLITE_SCHEMA", "Access to table 'sqlite_schema' is not allowed"},
        // Tables after from and join; a schema prefix is dropped.
        {"select * from main.Document_Index", ""},
        {"select * from main . \"chunks\"", ""},
        {"select * from tags left join chunks on 1 join [document_index] d", ""},
        {"select * from tags natural join chat_messages", "Access to table 'chat_messages' is not allowed"},
        {"select * from chunks where content like 'from home%'", "Access to table 'home' is not allowed"},
        {"select * from`indexing_queue`", ""},
        // Comma lists after from.
        {"select * from tags t, indexing_queue q", "Access to table 'indexing_queue' is not allowed"},
        {"select * from tags as t, chunks", ""},
        {"select * from tags, main.chunks, \"document_index\"", ""},
        {"select * from tags t , [chunks] c,`document_index`", ""},
        {"select * from tags where 1, indexing_queue", ""},
        {"select * from tags as t, x.y.settings", "Access to table 'settings' is not allowed"},
        {"select * from tags, a.", "Access to table '' is not allowed"},
        // Common table expressions: first and further names.
        {"with t as (select 1) select * from t", ""},
        {"with recursive t(n) as (select 1), u as (select 2) select * from t, u join t", ""},
        {"with t(x)as(select 1) select * from t", "Access to table 't' is not allowed"},
        {"with t as (select 1) select * from T", ""},
        // Unicode: full lower-casing (İ becomes i and a combining dot), word characters beyond ASCII.
        {"SELECT * FROM DOCUMENT_İNDEX", "Access to table 'document_i\u0307ndex' is not allowed"},
        {"select * from tagsé", "Access to table 'tagsé' is not allowed"},
        {"select * from chunks𝐀", "Access to table 'chunks𝐀' is not allowed"},
        {"select * from\u00a0chat_messages", "Access to table 'chat_messages' is not allowed"},
        {"select * from chunks\u200d", "Access to table 'chunks\u200d' is not allowed"},
    };
    for (const CheckCase& test : cases) {
        auto checked = check_sql_statement(test.query);
        if (std::string(test.error).empty())
            EXPECT_TRUE(checked) << test.query << " -> " << checked.error().message();
        else
            EXPECT_EQ(checked ? std::string("passes") : checked.error().message(), test.error) << test.query;
    }
}

TEST(SqlStatementCheckTest, ThreadsShareThePatterns)
{
    // Each thread searches with matchers of its own over the one set of compiled patterns.
    const char* queries[] = {"select * from tags t, indexing_queue q", "with t as (select 1) select * from t",
                             "select :a from chunks where x = 'drop'", "select * from main.document_index"};
    std::vector<std::string> expected;
    for (const char* query : queries) {
        auto checked = check_sql_statement(query);
        expected.push_back(checked ? "" : checked.error().message());
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread)
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round)
                for (std::size_t index = 0; index < std::size(queries); ++index) {
                    auto checked = check_sql_statement(queries[index]);
                    if ((checked ? "" : checked.error().message()) != expected[index])
                        ++mismatches;
                }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(SqlStatementCheckTest, LongWordsAndSpacesAreCheckedInOnePass)
{
    // A query of a megabyte of one word after from, and one of long space runs after with.
    std::string long_word = "select * from " + std::string(1 << 20, 'a');
    auto refused = check_sql_statement(long_word);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, SqlEngineErrorKind::TableNotAllowed) << refused.error().message().substr(0, 200);
    EXPECT_EQ(refused.error().detail.size(), std::size_t(1) << 20);
    std::string spaces = "with t" + std::string(20000, ' ') + "as (select 1) select * from t";
    EXPECT_TRUE(check_sql_statement(spaces));
    std::string no_as = "with t" + std::string(20000, ' ') + "x (select 1) select * from t";
    EXPECT_EQ(check_sql_statement(no_as).error().message(), "Access to table 't' is not allowed");
}

TEST(SqlEngineErrorTest, MessagesOfTheSevenKinds)
{
    const std::pair<SqlEngineError, const char*> cases[] = {
        {SqlEngineError::not_select(), "Only SELECT queries are allowed"},
        {SqlEngineError::forbidden_keyword("drop"), "Forbidden SQL keyword: drop"},
        {SqlEngineError::table_not_allowed("x"), "Access to table 'x' is not allowed"},
        {SqlEngineError::missing_parameter("content"), "Missing required parameter: content"},
        {SqlEngineError::unknown_parameter("30"), "Unknown parameter: 30"},
        {SqlEngineError::parameter_errors_of({"a\"b", "c\\d", "e\nf\tg\r"}),
         "Parameter errors: [\"a\\\"b\", \"c\\\\d\", \"e\\nf\\tg\\r\"]"},
        {SqlEngineError::parameter_errors_of({std::string("\x01\x7f\xc2\x85ż'", 7), std::string("n\0", 2)}),
         "Parameter errors: [\"\\u{1}\\u{7f}\\u{85}ż'\", \"n\\0\"]"},
        {SqlEngineError::parameter_errors_of({}), "Parameter errors: []"},
        {SqlEngineError::database_error("no such column: x"), "Database error: no such column: x"},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(error.message(), text);
}

} // namespace
} // namespace ostrel
