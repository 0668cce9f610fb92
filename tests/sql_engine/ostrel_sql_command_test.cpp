// execute_ostrel_sql through the dispatcher on a real database file: one table of (template,
// context) -> answer or exact refusal covering every guard (first word, keywords, schema tables,
// common table expressions, comma lists, a table only the authorizer sees, the parameters, a
// second statement, placeholders of SQLite's own, duplicate column names, the value mapping) and
// the shaping by output type. After every refused or failed query a write through the app's own
// connection goes in: no query leaves it read-only or guarded.

#include <string>
#include <vector>

#include "sql_command_fixture.hpp"
#include "sql_engine/sql_recipe_run.hpp"

namespace ostrel::testing {
namespace {

using nlohmann::json;

// One row of the table. An empty `refusal` sends the row down the success branch, where `answer`
// is compared. A refused row carries nullptr as its answer, and that value is not looked at.
struct CommandCase {
    const char* name;
    std::string template_text;
    json context;
    // This goes into the stored recipe, not into the request. It decides the answer's shape: Text
    // gives `content`, List gives `items`, and the other types used here give `data` with type
    // json.
    OutputType output;
    json answer;       // the answer when `refusal` is empty
    // Compared as a whole string, so a change of wording, quoting or letter case in a message
    // fails the row.
    std::string refusal;
};

// Title and word count stay the same whatever the id. The row that uses this passes doc-2 and
// expects "Notes", the stored title, so an answer taken from the context's "Intro" would fail.
json document_context(const std::string& id)
{
    // An empty brace pair would become null in nlohmann::json; json::array() makes a real empty
    // list.
    return {{"id", id}, {"title", "Intro"}, {"word_count", 120}, {"tags", json::array()}};
}

// The answers rest on the rows the fixture stores: two documents, three chunks and two tags. The
// join of document_index and chunks therefore counts 2 * 3 = 6, and the missing word count of
// doc-2 prints as "null". Order matters too: each refused row is followed by an extra tag, so the
// annotations row, which lists all tags, must stay above the first refused row or its answer would
// also hold names like "written w1".
std::vector<CommandCase> cases()
{
    // An empty object gives named parameters no source, so a row that passes it and uses
    // :document_id gets the missing parameter error.
    const json none = json::object();
    // The static check of the text and the authorizer refuse a table in the same words, so this
    // serves both. For example, "from`chat_messages`" with no space gets past the text check and
    // is refused only later, yet the message is the same. The name is expected in lower case and
    // without its schema: main.chat_messages is reported as chat_messages.
    const auto table = [](const std::string& name) { return "Access to table '" + name + "' is not allowed"; };
    // Some rows fix which guard speaks first: `:update` is refused as a keyword before it counts
    // as a parameter, and a second statement is refused before its own table is looked at. Others
    // fix the value mapping. An integer above the signed 64-bit range comes back as a double, true
    // as 1, and arrays and objects as JSON text. Infinity, blobs and text that is not UTF-8 become
    // null. With two columns named `a` holding 1 and 2, the later value wins, and the text form
    // prints it in both places: "1. 2 | 2".
    return {
        // Shaping by output type.
        {"text", "SeLeCt title, word_count from document_index order by id", none, OutputType::Text,
         {{"content", "1. Intro | 120\n2. Notes | null"}, {"type", "text"}}, ""},
        {"text unescaped", "select content, id from chunks where id = 2", none, OutputType::Text,
         {{"content", "1. Second | part\nline | 2"}, {"type", "text"}}, ""},
        {"list", "select word_count, title from document_index order by id", none, OutputType::List,
         {{"items", {"120", "null"}}, {"type", "list"}}, ""},
        {"list keeps quotes", "select content from chunks where id = 3", none, OutputType::List,
         {{"items", {"Notes \"quoted\""}}, {"type", "list"}}, ""},
        {"json", "select id, title from document_index order by id", none, OutputType::Json,
         {{"data", {{{"id", "doc-1"}, {"title", "Intro"}}, {{"id", "doc-2"}, {"title", "Notes"}}}}, {"type", "json"}}, ""},
        {"annotations", "select name from tags order by name", none, OutputType::Annotations,
         {{"data", {{{"name", "draft"}}, {{"name", "legal"}}}}, {"type", "json"}}, ""},
        {"playbook verdicts", "select count(*) as n from chunks", none, OutputType::PlaybookVerdicts,
         {{"data", {{{"n", 3}}}}, {"type", "json"}}, ""},
        {"no rows text", "select name from tags where 0", none, OutputType::Text, {{"content", ""}, {"type", "text"}}, ""},
        {"no rows list", "select name from tags where 0", none, OutputType::List, {{"items", json::array()}, {"type", "list"}}, ""},
        {"no rows json", "select name from tags where 0", none, OutputType::TrafficLight, {{"data", json::array()}, {"type", "json"}}, ""},
        // The first word.
        {"comment first", "-- the titles\nselect title from document_index", none, OutputType::Json, nullptr,
         "Only SELECT queries are allowed"},
        {"a write", "delete from tags", none, OutputType::Json, nullptr, "Only SELECT queries are allowed"},
        // Keywords and schema tables.
        {"keyword in a literal", "select title from document_index where title = 'drop'", none, OutputType::Json,
         nullptr, "Forbidden SQL keyword: drop"},
        {"replace function", "select replace(name, 'a', 'b') from tags", none, OutputType::Json, nullptr,
         "Forbidden SQL keyword: replace"},
        {"not inside a word", "select updated_at as u from document_index where 0", none, OutputType::Json,
         {{"data", json::array()}, {"type", "json"}}, ""},
        {"schema table", "select * from sqlite_master", none, OutputType::Json, nullptr, table("sqlite_master")},
        {"schema prefix and case", "select count(*) as n from main.Document_Index", none, OutputType::Json,
         {{"data", {{{"n", 2}}}}, {"type", "json"}}, ""},
        // Common table expressions.
        {"cte", "with t as (select 1 as n) select n from t", none, OutputType::Json,
         {{"data", {{{"n", 1}}}}, {"type", "json"}}, ""},
        {"cte without space before as", "with t(x)as(select 1) select * from t", none, OutputType::Json, nullptr,
         table("t")},
        {"recursive cte", "with recursive r(n) as (select 1 union all select n + 1 from r where n < 3) select n from r",
         none, OutputType::List, {{"items", {"1", "2", "3"}}, {"type", "list"}}, ""},
        // A name a with clause defines is no table, also where no column of it is taken.
        {"recursive cte counted",
         "with recursive r(x) as (select 1 union all select x+1 from r where x < 10) select count(*) as n from r", none,
         OutputType::Json, {{"data", {{{"n", 10}}}}, {"type", "json"}}, ""},
        {"a cte's rows counted", "with t as (select id from chunks) select count(*) as n from t", none, OutputType::Json,
         {{"data", {{{"n", 3}}}}, {"type", "json"}}, ""},
        {"the table behind a cte's name, counted", "with chat_messages as (select 1) select count(*) from main.chat_messages",
         none, OutputType::Json, nullptr, table("chat_messages")},
        {"a table counted outside the cte of its name",
         "select count(*) as n from (with chat_messages as (select 1) select 1) q, chat_messages", none, OutputType::Json,
         nullptr, table("chat_messages")},
        {"a cte named like a table is refused as that table",
         "with chat_messages as (select 1 as x) select count(*) as n from chat_messages", none, OutputType::Json, nullptr,
         table("chat_messages")},
        {"a table counted beside a cte", "with t as (select 1) select count(*) from t, `chat_messages`", none,
         OutputType::Json, nullptr, table("chat_messages")},
        // Comma lists.
        {"comma list", "select * from tags t, chat_messages m", none, OutputType::Json, nullptr, table("chat_messages")},
        {"comma list with as", "select count(*) as n from document_index as d, chunks", none, OutputType::Json,
         {{"data", {{{"n", 6}}}}, {"type", "json"}}, ""},
        {"from inside a literal", "select * from chunks where content like 'from home%'", none, OutputType::Json,
         nullptr, table("home")},
        // Tables that only the authorizer sees.
        {"backticks right after from", "select * from`chat_messages`", none, OutputType::Json, nullptr,
         table("chat_messages")},
        {"subquery in a join", "select t.name from tags t join(select * from`indexing_queue`) q", none,
         OutputType::Json, nullptr, table("indexing_queue")},
        {"load_extension", "select load_extension('x')", none, OutputType::Json, nullptr,
         "Database error: not authorized to use function: load_extension"},
        {"fts3_tokenizer", "select fts3_tokenizer('simple')", none, OutputType::Json, nullptr,
         "Database error: not authorized to use function: fts3_tokenizer"},
        // Parameters.
        {"content bound", "select :content as c, :selection_text as s", {{"content", "x'); drop table tags; --"}},
         OutputType::Json, {{"data", {{{"c", "x'); drop table tags; --"}, {"s", "x'); drop table tags; --"}}}}, {"type", "json"}}, ""},
        {"empty content", "select :content", {{"content", ""}}, OutputType::Json, nullptr,
         "Parameter errors: [\"content: Missing required parameter: content\"]"},
        {"inside a literal", "select * from chunks where content = '12:30'", none, OutputType::Json, nullptr,
         "Parameter errors: [\"30: Unknown parameter: 30\"]"},
        {"variable before content", "select :content as c", {{"content", "doc"}, {"variables", {{"content", "mine"}}}},
         OutputType::List, {{"items", {"mine"}}, {"type", "list"}}, ""},
        {"document id", "select title from document_index where id = :document_id",
         {{"document", document_context("doc-2")}}, OutputType::List, {{"items", {"Notes"}}, {"type", "list"}}, ""},
        {"several failures", "select :document_id, :chunk_id, :embedding, :nope", none, OutputType::Json, nullptr,
         "Parameter errors: [\"document_id: Missing required parameter: document_id\", \"chunk_id: Missing required "
         "parameter: chunk_id is no longer supported in text-first mode. Use document_id instead.\", \"embedding: "
         "Missing required parameter: embedding\", \"nope: Unknown parameter: nope\"]"},
        {"keyword as a name", "select * from tags where name = :update", none, OutputType::Json, nullptr,
         "Forbidden SQL keyword: update"},
        {"repeated name and value kinds",
         "select :a as a1, :a as a2, :n as n, :t as t, :big as big, :r as r, :arr as arr, :obj as obj",
         {{"variables",
           {{"a", 5}, {"n", nullptr}, {"t", true}, {"big", 18446744073709551615ull}, {"r", 2.5},
            {"arr", {1, "x"}}, {"obj", {{"z", 1}, {"a", 2}}}}}},
         OutputType::Json,
         {{"data",
           {{{"a1", 5}, {"a2", 5}, {"arr", "[1,\"x\"]"}, {"big", 18446744073709551615.0}, {"n", nullptr},
             {"obj", "{\"a\":2,\"z\":1}"}, {"r", 2.5}, {"t", 1}}}},
          {"type", "json"}},
         ""},
        // One statement, and placeholders of SQLite's own.
        {"second statement", "select 1; select 2", none, OutputType::Json, nullptr,
         "Database error: only one statement is allowed, and the query holds more"},
        {"second statement unprepared", "select 1; select * from`chat_messages`", none, OutputType::Json, nullptr,
         "Database error: only one statement is allowed, and the query holds more"},
        {"trailing semicolon", "select 1 as n; -- done", none, OutputType::List, {{"items", {"1"}}, {"type", "list"}}, ""},
        {"bare placeholder", "select ?", none, OutputType::Json, nullptr,
         "Database error: the query has 1 parameter but 0 values were bound"},
        {"placeholder beside a name", "select :a, @b", {{"variables", {{"a", 1}}}}, OutputType::Json, nullptr,
         "Database error: the query has 2 parameters but 1 value was bound"},
        {"syntax error", "select * from tags where", none, OutputType::Json, nullptr,
         "Database error: incomplete input"},
        // Columns and values.
        {"duplicate names json", "select 1 as a, 2 as a", none, OutputType::Json,
         {{"data", {{{"a", 2}}}}, {"type", "json"}}, ""},
        {"duplicate names text", "select 1 as a, 2 as a", none, OutputType::Text, {{"content", "1. 2 | 2"}, {"type", "text"}}, ""},
        {"values", "select 1e999 as inf, -1e999 as ninf, x'00ff' as b, cast(x'ff' as text) as bad, 'ż' as t, 42 as i, 3.5 as r, null as z",
         none, OutputType::Json,
         {{"data", {{{"b", nullptr}, {"bad", nullptr}, {"i", 42}, {"inf", nullptr}, {"ninf", nullptr}, {"r", 3.5},
                     {"t", "ż"}, {"z", nullptr}}}},
          {"type", "json"}},
         ""},
        {"text of numbers", "select 3.5, 1e999, 'a'", none, OutputType::Text, {{"content", "1. 3.5 | null | a"}, {"type", "text"}}, ""},
    };
}

// All recipes are stored first, then run in table order against one database and one registry, so
// whatever a failed query left behind would reach the rows after it. The checks do not stop the
// loop; each failure message carries the row's name.
TEST_F(SqlCommandTest, EachGuardAndEachShapeThroughTheDispatcher)
{
    start();
    auto all = cases();
    // The id comes from the row's position, such as sql-case-0, so it stays unique even if two
    // rows share a name. The second loop must build it the same way.
    for (std::size_t index = 0; index < all.size(); ++index)
        add_recipe("sql-case-" + std::to_string(index), all[index].template_text, all[index].output);

    for (std::size_t index = 0; index < all.size(); ++index) {
        const CommandCase& test = all[index];
        Answer answer = run("sql-case-" + std::to_string(index), test.context);
        if (test.refusal.empty()) {
            EXPECT_TRUE(answer.ok) << test.name << ": " << answer.refusal();
            // JSON equality ignores key order and compares integers with doubles by value, but it
            // keeps true and 1 apart. Key order therefore needs the separate test on the dumped
            // text.
            EXPECT_EQ(answer.value, test.answer) << test.name;
            continue;
        }
        EXPECT_FALSE(answer.ok) << test.name << " answered " << answer.value;
        EXPECT_EQ(answer.refusal(), test.refusal) << test.name;
        // Counted afresh for each refused row, because the writes after earlier refusals have
        // already added tags.
        auto before = tag_count();
        write_tag_through_app();
        EXPECT_EQ(tag_count(), before + 1) << "a write after " << test.name;
    }
    // Successful rows skip the write above, so this total is what covers them: two stored tags
    // plus the fixture's own writes. A query that added or removed a tag, or ran the bound text
    // "drop table tags", would upset it.
    EXPECT_EQ(tag_count(), 2 + written_tags) << "no query changed the tags";
}

// Follows the steps before any SQL runs: finding the recipe, checking its engine, rendering its
// template. Each has its own message.
TEST_F(SqlCommandTest, RecipeLookupAndRenderFailures)
{
    // Must be written before start(), which builds the registry from this data folder. `{{#each}}`
    // has no argument, so the recipe loads but fails when it is rendered.
    home.write("data/ostrels/broken-sql.yaml",
               "id: broken-sql\nname: Broken\nengine: sql\ntemplate: \"select {{#each}}\"\n");
    start();
    // Unlike a `:name` parameter, the value becomes part of the query text: with the title Notes
    // the query ends in title = 'Notes'.
    add_recipe("plain-sql", "select title from document_index where title = '{{variables.title}}'", OutputType::List);

    EXPECT_EQ(run("nope").refusal(), "Ostrel not found: nope");
    // The test does not add this recipe; it is one of the built-in ones, and its engine is not
    // sql.
    EXPECT_EQ(run("summarize").refusal(), "Ostrel 'summarize' is not SQL engine type");
    EXPECT_EQ(run("broken-sql").refusal(), "Failed to render template string");
    // The template renders before the query runs; its text is the query.
    Answer rendered = run("plain-sql", {{"variables", {{"title", "Notes"}}}});
    EXPECT_TRUE(rendered.ok) << rendered.refusal();
    EXPECT_EQ(rendered.value, json({{"items", {"Notes"}}, {"type", "list"}}));

    // Calls the dispatcher directly because run() always sends a context, an empty object by
    // default.
    Answer missing = dispatch_and_wait(*dispatcher, "execute_ostrel_sql", {{"id", "plain-sql"}});
    EXPECT_FALSE(missing.ok);
    // Only the argument's name is looked for, so the rest of the wording may change.
    EXPECT_NE(missing.refusal().find("context"), std::string::npos) << missing.refusal();
}

// Compares the dumped text, since JSON equality would accept the keys in another order. The
// command is called without the dispatcher to get at the answer object itself.
TEST_F(SqlCommandTest, AnswersKeepTheirKeysInByteOrder)
{
    start();
    // Cells keep the column order of the query, so b comes before a in "1 | 2"; only the keys of
    // objects are sorted.
    add_recipe("ordered-text", "select 1 as b, 2 as a", OutputType::Text);
    add_recipe("ordered-list", "select 1 as b, 2 as a", OutputType::List);
    // The columns arrive as b, a, B, _ and leave as B, _, a, b, because capitals come before the
    // underscore and the underscore before small letters. B and b remain two keys.
    add_recipe("ordered-json", "select 1 as b, 2 as a, 3 as B, 4 as _", OutputType::Json);
    const std::pair<const char*, const char*> expected[] = {
        {"ordered-text", R"({"content":"1. 1 | 2","type":"text"})"},
        {"ordered-list", R"({"items":["1"],"type":"list"})"},
        {"ordered-json", R"({"data":[{"B":3,"_":4,"a":2,"b":1}],"type":"json"})"},
    };
    for (const auto& [id, text] : expected) {
        auto answer = execute_ostrel_sql_command(id, ExecutionContext{}, *database, *registry);
        // Has to stop the test here, as the next line reads the answer, which does not exist after
        // an error.
        ASSERT_TRUE(answer) << answer.error().message();
        EXPECT_EQ(answer->dump(), text);
    }
}

} // namespace
} // namespace ostrel::testing
