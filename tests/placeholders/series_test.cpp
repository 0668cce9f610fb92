// plan_filled_documents and generate_filled_documents in a workspace named as a root by the
// settings file.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "placeholders_fixture.hpp"

namespace ostrel::testing {
namespace {

// Drives plan_filled_documents and generate_filled_documents through the fixture's ok() and
// refused() and compares the replies word for word. plan() flattens a plan reply into one string
// per row, rows_of() builds the table and series_args() the arguments of the writing command. A
// plan looks at the earlier rows and at the files touch() has put into the workspace; the names it
// returns are then handed back to the writing command. That command uses the names it is sent and
// does not work them out from the rows again, so a name taken in between shows up as a failed row.
class SeriesTest : public PlaceholdersTest {
protected:
    // The content names the file, so a later read can prove that a command left it alone. The
    // temporary stream closes at the end of the statement, so the file is complete before the next
    // command runs.
    void touch(const std::string& name) { std::ofstream(workspace() / name) << "existing " << name; }

    // "name" for a planned row, "name*" for a renamed one, "!error" for an error row.
    std::vector<std::string> plan(const std::string& pattern, const nlohmann::json& rows)
    {
        std::vector<std::string> out;
        const auto planned = ok("plan_filled_documents", {{"directory", workspace_text()}, {"filename", pattern}, {"rows", rows}});
        for (const auto& file : planned) {
            // Pins the entry to exactly filename, renamed and error: a further key in the reply
            // fails the tests that go through here.
            EXPECT_EQ(file.size(), 3u);
            // A null error marks a usable row. An error row must carry an empty name and renamed
            // false, so a caller can't pick up half a result from it.
            if (!file["error"].is_null()) {
                EXPECT_EQ(file["filename"], "");
                EXPECT_EQ(file["renamed"], false);
                out.push_back("!" + file["error"].get<std::string>());
            } else {
                out.push_back(file["filename"].get<std::string>() + (file["renamed"].get<bool>() ? "*" : ""));
            }
        }
        return out;
    }

    static nlohmann::json rows_of(const std::string& key, const std::vector<std::string>& values)
    {
        // Starts from an explicit array so that an empty value list stays []; a default-made json
        // value would be null.
        nlohmann::json rows = nlohmann::json::array();
        for (const std::string& value : values)
            rows.push_back({{key, value}});
        return rows;
    }

    // The two lists run in parallel: names[i] is the file for rows[i]. Nothing here checks their
    // lengths, which lets the tests send lists that do not match.
    nlohmann::json series_args(const std::string& source, const nlohmann::json& rows, const std::vector<std::string>& names)
    {
        return {{"sourceText", source}, {"rows", rows}, {"directory", workspace_text()}, {"filenames", names}};
    }
};

TEST_F(SeriesTest, PlansUniqueNames)
{
    // Names are compared without regard to letter case, but the row keeps its own spelling:
    // "alpha" meets "Alpha" and becomes alpha-2, not Alpha-2. The number goes before the extension
    // and starts at 2.
    EXPECT_EQ(plan("Letter - {{CLIENT_NAME}}.md", rows_of("CLIENT_NAME", {"Alpha", "Beta", "alpha"})),
              (std::vector<std::string>{"Letter - Alpha.md", "Letter - Beta.md", "Letter - alpha-2.md*"}));
    touch("Letter - Beta.md");
    // A file on disk takes a name just as an earlier row does, even for a table of one row.
    EXPECT_EQ(plan("Letter - {{CLIENT_NAME}}.md", rows_of("CLIENT_NAME", {"Beta"})),
              (std::vector<std::string>{"Letter - Beta-2.md*"}));
    touch("Letter - Beta-2.md");
    // Both Beta.md and Beta-2.md exist now, so the count moves on to 3.
    EXPECT_EQ(plan("Letter - {{CLIENT_NAME}}.md", rows_of("CLIENT_NAME", {"Beta"})),
              (std::vector<std::string>{"Letter - Beta-3.md*"}));
    // The pattern has no placeholder, so the three rows ask for the same name; the unused column X
    // is no error.
    EXPECT_EQ(plan("notes.md", rows_of("X", {"a", "b", "c"})),
              (std::vector<std::string>{"notes.md", "notes-2.md*", "notes-3.md*"}));
    touch("nda.playbook.md");
    touch("notes");
    // The number goes before the whole .playbook.md ending, and at the very end of a name without
    // an extension. Blanks around the value are trimmed, and that alone does not count as a
    // rename.
    EXPECT_EQ(plan("{{N}}", rows_of("N", {"nda.playbook.md", "notes", "  padded  "})),
              (std::vector<std::string>{"nda-2.playbook.md*", "notes-2*", "padded"}));
}

TEST_F(SeriesTest, RowErrors)
{
    nlohmann::json rows = rows_of("N", {"", "..", "a/b", "a\\b", "end.", "CON", std::string(247, 'x'), std::string(248, 'x'), "ok"});
    // Goes in at index 1, so the expected list has ten entries: the "" row, this one, then "..",
    // "a/b" and so on. An empty text and an absent value give different messages.
    rows.insert(rows.begin() + 1, nlohmann::json::object()); // no value for N
    // A trailing dot and the device name CON share the message for a forbidden character, while
    // ".." counts as empty. The length limit lies between the two long names: 247 characters pass,
    // 248 do not. A bad row leaves the rows after it untouched, as the last "ok" shows.
    EXPECT_EQ(plan("{{N}}", rows), (std::vector<std::string>{
                                       "!The file name is empty for this row.",
                                       "!The file name for this row has an empty value.",
                                       "!The file name is empty for this row.",
                                       "!The file name for this row has a character a file name can't have.",
                                       "!The file name for this row has a character a file name can't have.",
                                       "!The file name for this row has a character a file name can't have.",
                                       "!The file name for this row has a character a file name can't have.",
                                       std::string(247, 'x'),
                                       "!The file name for this row is too long.",
                                       "ok",
                                   }));
    // A row without its value leaves the plain name to the next row.
    EXPECT_EQ(plan("{{N}}", nlohmann::json::array({nlohmann::json::object(), {{"N", "free"}}})),
              (std::vector<std::string>{"!The file name for this row has an empty value.", "free"}));
}

TEST_F(SeriesTest, NoFreeNameAfterTheLastSuffix)
{
    touch("busy.md");
    // Takes the plain name and the suffixes 2 to 1500, which is 1500 files in all. The row then
    // gets an error instead of an ever higher number.
    for (int suffix = 2; suffix <= 1500; ++suffix)
        touch("busy-" + std::to_string(suffix) + ".md");
    EXPECT_EQ(plan("busy.md", rows_of("X", {"a"})), (std::vector<std::string>{"!No free file name was found for this row."}));
    // Freeing just the highest suffix shows that 1500 itself is still tried.
    std::filesystem::remove(workspace() / "busy-1500.md");
    EXPECT_EQ(plan("busy.md", rows_of("X", {"a"})), (std::vector<std::string>{"busy-1500.md*"}));
}

TEST_F(SeriesTest, TableLimits)
{
    // The rows share one value, so the plan has to number them: n.md, n-2.md and on to n-500.md.
    // 500 rows is the largest table allowed.
    const nlohmann::json five_hundred = rows_of("N", std::vector<std::string>(500, "n"));
    EXPECT_EQ(plan("{{N}}.md", five_hundred).size(), 500u);
    nlohmann::json too_many = five_hundred;
    too_many.push_back({{"N", "n"}});
    const std::string limit = "The table has 501 rows. A series can make at most 500 files; split the file.";
    EXPECT_EQ(refused("plan_filled_documents", {{"directory", workspace_text()}, {"filename", "x"}, {"rows", too_many}}), limit);
    // Sends 501 names as well, so that the row limit gives the refusal and not the check that
    // names and rows match in number.
    EXPECT_EQ(refused("generate_filled_documents", series_args("x", too_many, std::vector<std::string>(501, "x.md"))), limit);
    EXPECT_EQ(refused("plan_filled_documents", {{"directory", workspace_text()}, {"filename", "x"}, {"rows", nlohmann::json::array()}}),
              "The table has no rows to fill.");
    EXPECT_EQ(refused("generate_filled_documents", series_args("x", nlohmann::json::array(), {})), "The table has no rows to fill.");
    EXPECT_EQ(refused("plan_filled_documents", {{"directory", "rel"}, {"filename", "x"}, {"rows", rows_of("N", {"a"})}}),
              "Output folder is not a full path");
    nlohmann::json bad_rows = nlohmann::json::array();
    // A number is not turned into text. The message names the argument and the command, so its
    // wording depends on both.
    bad_rows.push_back({{"N", 1}});
    EXPECT_EQ(refused("plan_filled_documents", {{"directory", workspace_text()}, {"filename", "x"}, {"rows", bad_rows}}),
              "invalid args `rows` for command `plan_filled_documents`: invalid type: integer `1`, expected a string");
}

TEST_F(SeriesTest, WritesEachRowAndReportsTheFailedOnes)
{
    // The id line is missing from the written files below, so a new document does not take over
    // the id of its source.
    const std::string source = "---\nid: doc_0123456789ab\ntitle: {{CLIENT}}\n---\nDear {{CLIENT}},\n";
    const nlohmann::json rows = rows_of("CLIENT", {"Alpha", "Beta", "Gamma", "Delta", "Smith: Jones"});
    std::vector<std::string> names;
    // Plans with "Smith" where the rows to write have "Smith: Jones", since a colon can't stand in
    // a file name and would make that row an error.
    for (const auto& file : ok("plan_filled_documents", {{"directory", workspace_text()}, {"filename", "{{CLIENT}}.md"}, {"rows", rows_of("CLIENT", {"Alpha", "Beta", "Gamma", "Delta", "Smith"})}}))
        names.push_back(file["filename"].get<std::string>());
    // Stops the test here if the plan differs, because names is changed by index below.
    ASSERT_EQ(names, (std::vector<std::string>{"Alpha.md", "Beta.md", "Gamma.md", "Delta.md", "Smith.md"}));
    // Taken between the plan and the write; and one name sent for two rows.
    touch("Beta.md");
    // Rows 2 and 3 now both ask for Gamma.md. Rows are written in order, so row 2 gets the file
    // and row 3 fails.
    names[3] = "Gamma.md";
    // The blanks are trimmed before the write: the reply below says Alpha.md.
    names[0] = " Alpha.md ";
    // Goes through ok(): failed rows are part of a normal reply, not an error of the command.
    const auto result = ok("generate_filled_documents", series_args(source, rows, names));
    const std::string ws = workspace_text();
    // Comparing the dumped text pins the order of the keys too. Row numbers count from 0 over the
    // whole table, so 1 is Beta and 3 is Delta, reported under the name it was sent with.
    EXPECT_EQ(result.dump(), nlohmann::ordered_json({
        {"created", {{{"createdPath", ws + "/Alpha.md"}, {"filename", "Alpha.md"}},
                     {{"createdPath", ws + "/Gamma.md"}, {"filename", "Gamma.md"}},
                     {{"createdPath", ws + "/Smith.md"}, {"filename", "Smith.md"}}}},
        {"failed", {{{"row", 1}, {"filename", "Beta.md"}, {"error", "A file with that name already exists: Beta.md"}},
                    {{"row", 3}, {"filename", "Gamma.md"}, {"error", "A file with that name already exists: Gamma.md"}}}},
    }).dump());
    EXPECT_EQ(read_text(workspace() / "Alpha.md"), "---\ntitle: Alpha\n---\nDear Alpha,\n");
    // Holds the text of row 2, so the failed row 3 did not write Delta's text over it.
    EXPECT_EQ(read_text(workspace() / "Gamma.md"), "---\ntitle: Gamma\n---\nDear Gamma,\n");
    // The title is quoted because a plain YAML value can't hold ": "; the body takes the value as
    // it stands.
    EXPECT_EQ(read_text(workspace() / "Smith.md"), "---\ntitle: \"Smith: Jones\"\n---\nDear Smith: Jones,\n");
    EXPECT_EQ(read_text(workspace() / "Beta.md"), "existing Beta.md");
    // Series files are not recorded as opened by the user.
    EXPECT_TRUE(guard->gesture_entries().empty());
}

TEST_F(SeriesTest, ARowWhoseFrontMatterBreaksFailsAlone)
{
    // Here the placeholder is just a part of the title, and "a: b" gives "title: Dear a: b", which
    // is not valid YAML. "Ann" gives a readable title, so the second row is written.
    const auto result = ok("generate_filled_documents", series_args("---\ntitle: Dear {{N}}\n---\n", rows_of("N", {"a: b", "Ann"}), {"one.md", "two.md"}));
    EXPECT_EQ(result["created"].size(), 1u);
    EXPECT_EQ(result["failed"].dump(), nlohmann::ordered_json::array({{{"row", 0}, {"filename", "one.md"}, {"error", "The values make the new document's front matter unreadable; check the values used in it."}}}).dump());
    // The failed row leaves no empty or partial one.md behind.
    EXPECT_EQ(listing(workspace()), (std::vector<std::string>{"two.md"}));
}

TEST_F(SeriesTest, RefusalsBeforeAnyWrite)
{
    const nlohmann::json rows = rows_of("N", {"a", "b", "c"});
    EXPECT_EQ(refused("generate_filled_documents", series_args("x", rows, {"a.md", "b.md"})), "The file names do not match the rows.");
    EXPECT_EQ(refused("generate_filled_documents", series_args("x", rows, {"a.md", " ", "c.md"})), "File name is empty");
    // The bad name comes last, after two good ones, yet the listing at the end shows neither a.md
    // nor b.md: the names are checked before the first write.
    EXPECT_EQ(refused("generate_filled_documents", series_args("x", rows, {"a.md", "b.md", "c:d.md"})),
              "The file name has a character a file name can't have.");
    // One byte more than 10 * 1024 * 1024. Rows and names are in order, so the size is the sole
    // reason to refuse.
    EXPECT_EQ(refused("generate_filled_documents", series_args(std::string(10'485'761, 'x'), rows, {"a.md", "b.md", "c.md"})),
              "The document is too large to fill.");
    // The final listing must show just this folder, so a file left by one of the refused calls
    // would be noticed.
    std::filesystem::create_directories(workspace() / "inside");
    auto outside_args = series_args("x", rows, {"a.md", "b.md", "c.md"});
    outside_args["directory"] = outside().string();
    EXPECT_EQ(refused("generate_filled_documents", outside_args), kWriteRefusal);
    EXPECT_EQ(listing(workspace()), (std::vector<std::string>{"inside"}));
    EXPECT_TRUE(listing(outside()).empty());
}

} // namespace
} // namespace ostrel::testing
