// Listing, reading and saving templates through the dispatcher with JSON arguments, on a
// temporary data folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc_templates/format.hpp"
#include "doc_templates/library_fixture.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The answer to a save whose expectedModifiedMs is not the file's current time.
constexpr const char* kChanged = "This template changed on disk. Reopen it and try again.";

class TemplateListTest : public TemplateLibraryTest {
protected:
    // Keeps the order of the answer, so one comparison checks both which files are listed and how
    // they are sorted.
    std::vector<std::string> listed_ids()
    {
        std::vector<std::string> ids;
        for (const auto& entry : ok("doc_templates_list", json::object()))
            ids.push_back(entry["id"]);
        return ids;
    }
    // Lists the library anew on each call. ADD_FAILURE does not leave the function, so an id that
    // is not listed gives a null value after the failure is recorded.
    json entry(const std::string& id)
    {
        for (const auto& listed : ok("doc_templates_list", json::object()))
            if (listed["id"] == id)
                return json(listed);
        ADD_FAILURE() << id << " is not listed";
        return {};
    }
};

TEST_F(TemplateListTest, AMissingFolderListsEmptyAndIsNotMade)
{
    // Listing a library that does not exist yet succeeds with an empty array and leaves the disk
    // as it was.
    EXPECT_EQ(ok("doc_templates_list", json::object()), nlohmann::ordered_json::array());
    EXPECT_FALSE(fs::exists(library()));
}

TEST_F(TemplateListTest, OnlyReadableTemplatesAreListedInNameOrder)
{
    // Written in reverse of the expected order. Alpha and alpha count as equal because case is
    // ignored, so the file name decides and a1.md precedes a2.md; a plain byte comparison would
    // put Alpha, and so a2.md, first.
    put("b.md", "---\ntemplate:\n  name: beta\n---\n");
    put("a2.md", "---\ntemplate:\n  name: Alpha\n---\n");
    put("a1.md", "---\ntemplate:\n  name: alpha\n---\n");
    put("z.md", "# Ärger\n");          // ä sorts after every ASCII letter
    // From here on each entry has one reason to be left out: another extension, a leading dot, a
    // folder with a template's name, invalid UTF-8, one byte more than 1,048,576, and a link.
    put("notes.txt", "# Notes\n");
    put(".x.md", "# Hidden\n");
    fs::create_directories(file("drafts.md"));
    // The byte E9 opens a three-byte sequence in UTF-8, so a line break right after it makes the
    // text invalid.
    put("latin1.md", "# Caf\xe9\n");
    put("huge.md", std::string(1'048'577, 'x'));
    // The target would pass as a template by its contents, so out.md is missing from the list for
    // being a link that leads out of the library.
    write_bytes(home / "outside.md", "# Outside\n");
    fs::create_symlink(home / "outside.md", file("out.md"));
    EXPECT_EQ(listed_ids(), (std::vector<std::string>{"a1.md", "a2.md", "b.md", "z.md"}));
}

TEST_F(TemplateListTest, TheSummaryTellsNameKindOutputAndState)
{
    // The output is written with capitals and a trailing space to show that the file's value is
    // trimmed and lower-cased: 'PDF ' is listed as pdf.
    put("letter.md", "---\ntemplate:\n  name: Supplier letter\n  description: Letter to a new supplier\n  output: 'PDF '\n---\n\nDear\n");
    const auto listed = ok("doc_templates_list", json::object());
    // ASSERT ends the test here on a wrong count, before listed[0] is read.
    ASSERT_EQ(listed.size(), 1u);
    nlohmann::ordered_json expected = {
        {"id", "letter.md"},     {"name", "Supplier letter"}, {"description", "Letter to a new supplier"},
        {"kind", "document"},    {"output", "pdf"},           {"builtin", false},
        {"path", file("letter.md").string()}, {"metadata_error", false},
    };
    EXPECT_EQ(listed[0], expected);
    EXPECT_EQ(listed[0].dump(), expected.dump()); // the keys in this order

    // One file and the summary fields expected from it; the description and path are not compared
    // here.
    struct Case {
        std::string id;
        std::string text;
        std::string name;
        std::string kind;
        std::string output;
        bool builtin;
        bool metadata_error;
    };
    // The name comes from the template block, then from the first level-one heading, then from the
    // file name without its suffix. A blank name falls through to the heading, but an empty first
    // heading goes to the file name and not to the later heading. An unknown output such as docx
    // becomes md, and only an unquoted true marks a built-in. Front matter that does not parse, or
    // is a list, sets metadata_error while the name is still found; a plain text under template
    // does not. The playbook suffix matches in any case.
    const std::vector<Case> cases = {
        {"year.md", "---\ntemplate:\n  name: 2024\n---\n# Heading\n", "2024", "document", "md", false, false},
        {"blank-name.md", "---\ntemplate:\n  name: '   '\n---\n# From the heading\n", "From the heading", "document", "md", false, false},
        {"empty-heading.md", "# \n# Later heading\n", "empty-heading", "document", "md", false, false},
        {"no-heading.md", "Just text\n", "no-heading", "document", "md", false, false},
        {"word.md", "---\ntemplate: letter\n---\n# Word\n", "Word", "document", "md", false, false},
        {"docx.md", "---\ntemplate:\n  output: docx\n---\n", "docx", "document", "md", false, false},
        {"quoted-true.md", "---\ntemplate:\n  builtin: 'true'\n---\n", "quoted-true", "document", "md", false, false},
        {"real-true.md", "---\ntemplate:\n  builtin: true\n---\n", "real-true", "document", "md", true, false},
        {"broken.md", "---\ntemplate: [\n---\n# Broken but named\n", "Broken but named", "document", "md", false, true},
        {"a-list.md", "---\n- a\n- b\n---\n", "a-list", "document", "md", false, true},
        {"empty-front.md", "---\n---\n# Empty\n", "Empty", "document", "md", false, false},
        {"Sales.PlayBook.MD", "# Playbook: Sales terms\n", "Sales terms", "playbook", "md", false, false},
        {"untitled.playbook.md", "## A position\n", "untitled", "playbook", "md", false, false},
    };
    // The whole set is written before the first lookup, so each file must be told apart from the
    // others in one listing.
    for (const auto& c : cases)
        put(c.id, c.text);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const json listed_entry = entry(c.id);
        EXPECT_EQ(listed_entry["name"], c.name);
        EXPECT_EQ(listed_entry["kind"], c.kind);
        EXPECT_EQ(listed_entry["output"], c.output);
        EXPECT_EQ(listed_entry["builtin"], c.builtin);
        EXPECT_EQ(listed_entry["metadata_error"], c.metadata_error);
    }
}

TEST_F(TemplateListTest, GetGivesTheBodyAndTheTime)
{
    // The line breaks between the front matter and the text are dropped, here both \n and \r\n,
    // but the spaces that open the first line and the blank line at the end belong to the body.
    put("front.md", "---\ntemplate:\n  name: Front\n---\n\n\r\n  first line of spaces\n\ninside\n\n");
    put("bare.md", "\n\nNo front matter\n");
    put("broken.md", "---\nname: [\n---\nBody of a broken file\n");
    auto got = ok("doc_templates_get", {{"id", "front.md"}});
    EXPECT_EQ(got["body"], "  first line of spaces\n\ninside\n\n");
    struct stat status {};
    ASSERT_EQ(::stat(file("front.md").c_str(), &status), 0);
    // Whole milliseconds, rounded down: 1,999,999 nanoseconds count as 1. This number is the token
    // that a later save sends back as expectedModifiedMs.
    EXPECT_EQ(got["modified_ms"], std::uint64_t(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000);
    std::vector<std::string> keys;
    for (auto member = got.begin(); member != got.end(); ++member)
        keys.push_back(member.key());
    // The keys of a list entry come first and in the same order, with body and modified_ms added
    // after them.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "description", "kind", "output", "builtin", "path",
                                              "metadata_error", "body", "modified_ms"}));
    // Without front matter there is nothing to separate from the text, so the leading line breaks
    // stay in the body.
    EXPECT_EQ(ok("doc_templates_get", {{"id", "bare.md"}})["body"], "\n\nNo front matter\n");
    auto broken = ok("doc_templates_get", {{"id", "broken.md"}});
    // Properties that can't be parsed do not block reading: the flag is set and the body still
    // starts after the closing dashes.
    EXPECT_EQ(broken["metadata_error"], true);
    EXPECT_EQ(broken["body"], "Body of a broken file\n");
}

class TemplateSaveTest : public TemplateLibraryTest {
protected:
    // The smallest accepted update. It has no description, which removes the one in the file, and
    // no output, which keeps the file's.
    json update(const std::string& name, const std::string& body) { return {{"name", name}, {"body", body}}; }
    // Fetches the token through the get command, as a caller would before saving.
    std::uint64_t modified_ms(const std::string& id) { return ok("doc_templates_get", {{"id", id}})["modified_ms"]; }
};

TEST_F(TemplateSaveTest, RefusalsComeInOrderAndChangeNothing)
{
    const std::string user = "---\ntemplate:\n  name: Mine\n---\n\nBody\n";
    const std::string builtin = "---\ntemplate:\n  name: Shipped\n  builtin: true\n---\n\nBody\n";
    const std::string unreadable = "---\ntemplate: [\n---\n\nBody\n";
    put("mine.md", user);
    put("shipped.md", builtin);
    put("broken.md", unreadable);
    put("latin1.md", "# Caf\xe9\n");
    // Read before the refused saves, to build the token that is one off and to prove at the end
    // that the file was not touched.
    const std::uint64_t mine_ms = modified_ms("mine.md");
    // One character over the limit of 1000.
    const std::string long_description(1001, 'd');

    // The label goes into the trace, since several cases share a file and a message.
    struct Case {
        std::string label;
        std::string id;
        json args;
        std::string refusal;
    };
    // Most cases break more than one rule, and the message shows which check ran first: id, name,
    // description, time, UTF-8, front matter, built-in, size. latin1.md appears twice for this:
    // with a wrong time it is reported as changed, and without one as not UTF-8. The built-in case
    // sends the current time, so the time check cannot be what refuses it. In the size case the
    // front matter takes 32 bytes, which makes the composed file 1,048,577 bytes, one too many.
    const std::vector<Case> cases = {
        // The id comes before every other check.
        {"id", "missing.md", {{"update", update("", "")}, {"expectedModifiedMs", 1}}, "This template is not in the library."},
        {"name before description", "mine.md",
         {{"update", {{"name", " "}, {"description", long_description}, {"body", ""}}}, {"expectedModifiedMs", 1}},
         "Give the template a name."},
        {"name too long", "mine.md", {{"update", update(std::string(201, 'n'), "")}}, "A template name is one line of at most 200 characters."},
        {"name of two lines", "mine.md", {{"update", update("two\nlines", "")}}, "A template name is one line of at most 200 characters."},
        {"name with a direction override", "mine.md", {{"update", update("Offer \u202Efdp.exe", "")}}, std::string(doc_templates::kNameControlMessage)},
        {"name with a NUL", "mine.md", {{"update", update(std::string("a\0b", 3), "")}}, std::string(doc_templates::kNameControlMessage)},
        {"description before time", "mine.md",
         {{"update", {{"name", "Mine"}, {"description", long_description}, {"body", ""}}}, {"expectedModifiedMs", 1}},
         "A description has at most 1000 characters."},
        {"time one off", "mine.md", {{"update", update("Mine", "New")}, {"expectedModifiedMs", mine_ms + 1}}, kChanged},
        {"time before reading", "latin1.md", {{"update", update("Latin", "")}, {"expectedModifiedMs", 1}}, kChanged},
        {"reading", "latin1.md", {{"update", update("Latin", "")}}, "The template is not UTF-8 text."},
        {"front matter before built-in", "broken.md", {{"update", update("Broken", "")}},
         "The properties at the top of this file can't be read. Open the file to fix them."},
        {"built-in", "shipped.md", {{"update", update("Shipped", "")}, {"expectedModifiedMs", modified_ms("shipped.md")}},
         "This is a built-in template and can't be changed. Duplicate it to make your own."},
        {"size", "mine.md", {{"update", update("Mine", std::string(1'048'577 - 32, 'x'))}}, "A template can be at most 1 MB."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The id is added to a copy because the case is const.
        json args = c.args;
        args["id"] = c.id;
        EXPECT_EQ(refused("doc_templates_save", args), c.refusal);
    }
    EXPECT_EQ(read_bytes(file("mine.md")), user);
    EXPECT_EQ(read_bytes(file("shipped.md")), builtin);
    EXPECT_EQ(read_bytes(file("broken.md")), unreadable);
    // Equal bytes alone would not rule out a rewrite with the same content; an equal time does.
    EXPECT_EQ(modified_ms("mine.md"), mine_ms);
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(library()), fs::directory_iterator()).size(), 4u); // no temporary file
}

TEST_F(TemplateSaveTest, TheComposedSizeLimitIsExact)
{
    put("mine.md", "---\ntemplate:\n  name: Mine\n---\n\nBody\n");
    // What a save writes ahead of the body for this name, 32 bytes long. The limit covers the
    // composed file, so the largest body is 1,048,576 - 32 = 1,048,544 bytes.
    const std::string head = "---\ntemplate:\n  name: Mine\n---\n\n";
    ok("doc_templates_save", {{"id", "mine.md"}, {"update", update("Mine", std::string(1'048'576 - head.size(), 'x'))}});
    EXPECT_EQ(fs::file_size(file("mine.md")), 1'048'576u);
    EXPECT_EQ(refused("doc_templates_save", {{"id", "mine.md"}, {"update", update("Mine", std::string(1'048'577 - head.size(), 'x'))}}),
              "A template can be at most 1 MB.");
    // The refused save left the file from the accepted one in place.
    EXPECT_EQ(fs::file_size(file("mine.md")), 1'048'576u);
}

TEST_F(TemplateSaveTest, TheBlockIsRewrittenInTheFilesKeyOrder)
{
    // The block's order is name, description, output, version, colour. Taking out description
    // moves colour into second place, while id and tags outside the block keep their positions.
    put("offer.md", "---\nid: doc_0123456789ab\ntemplate:\n  name: Offer\n  description: Old\n  output: pdf\n  version: 3\n  colour: red\n"
                    "tags:\n- sales\n---\n\n\nDear {{CLIENT_NAME}},\n");
    // No description: the key goes and the block's last entry takes its place.
    auto saved = ok("doc_templates_save", {{"id", "offer.md"}, {"update", update("  Offer  ", "\n\nDear {{CLIENT_NAME}},\n")}});
    // The name is trimmed, and however many line breaks the sent body starts with, exactly one
    // blank line follows the front matter.
    EXPECT_EQ(read_bytes(file("offer.md")),
              "---\nid: doc_0123456789ab\ntemplate:\n  name: Offer\n  colour: red\n  output: pdf\n  version: 3\n"
              "tags:\n- sales\n---\n\nDear {{CLIENT_NAME}},\n");
    EXPECT_EQ(saved["name"], "Offer");
    // A missing description is reported as null, not as an empty text.
    EXPECT_EQ(saved["description"], nullptr);
    EXPECT_EQ(saved["output"], "pdf"); // no output sent: the file's stays
    EXPECT_EQ(saved["body"], "Dear {{CLIENT_NAME}},\n");

    // A description and an output are set in place or appended.
    ok("doc_templates_save", {{"id", "offer.md"},
                              {"update", {{"name", "Offer"}, {"description", " New "}, {"output", "html"}, {"body", "B\n"}}}});
    // The output changes where it stands. The description was removed by the save before, so it
    // returns as a new last entry, after version, with its outer spaces trimmed.
    EXPECT_EQ(read_bytes(file("offer.md")),
              "---\nid: doc_0123456789ab\ntemplate:\n  name: Offer\n  colour: red\n  output: html\n  version: 3\n"
              "  description: New\ntags:\n- sales\n---\n\nB\n");
}

TEST_F(TemplateSaveTest, FilesGainFrontMatterAndTextsStayTexts)
{
    // Four starting points: no front matter, an empty one, a text where the template block
    // belongs, and a playbook.
    put("bare.md", "\n\nPlain body\n");
    put("empty.md", "---\n---\nBody\n");
    put("word.md", "---\nstatus: draft\ntemplate: letter\nowner: me\n---\nBody\n");
    put("terms.playbook.md", "# Playbook: Terms\n");
    ok("doc_templates_save", {{"id", "bare.md"}, {"update", update("true", "\n\nPlain body\n")}});
    // The quotes keep the name a text; a bare true would be read back as a boolean.
    EXPECT_EQ(read_bytes(file("bare.md")), "---\ntemplate:\n  name: 'true'\n---\n\nPlain body\n");
    ok("doc_templates_save", {{"id", "empty.md"}, {"update", {{"name", "2024"}, {"description", "null"}, {"body", "Body\n"}}}});
    EXPECT_EQ(read_bytes(file("empty.md")), "---\ntemplate:\n  name: '2024'\n  description: 'null'\n---\n\nBody\n");
    // Reading the file back gives the name without its quotes.
    EXPECT_EQ(ok("doc_templates_get", {{"id", "empty.md"}})["name"], "2024");
    ok("doc_templates_save", {{"id", "word.md"}, {"update", update("Word", "Body\n")}});
    // The text letter is replaced by a block in the same place, so status stays before it and
    // owner after it.
    EXPECT_EQ(read_bytes(file("word.md")), "---\nstatus: draft\ntemplate:\n  name: Word\nowner: me\n---\n\nBody\n");
    // A playbook never gets an output.
    auto saved = ok("doc_templates_save", {{"id", "terms.playbook.md"}, {"update", {{"name", "Terms"}, {"output", "pdf"}, {"body", "# Playbook: Terms\n"}}}});
    // The pdf that was sent is left out silently; the save itself is accepted.
    EXPECT_EQ(read_bytes(file("terms.playbook.md")), "---\ntemplate:\n  name: Terms\n---\n\n# Playbook: Terms\n");
    EXPECT_EQ(saved["kind"], "playbook");
}

TEST_F(TemplateSaveTest, ArgumentsAreDecodedStrictly)
{
    put("mine.md", "# Mine\n");
    // In turn: no name, no body, an output in capitals, a negative time, a fractional time, and an
    // update that is not an object. The output must match exactly here, although the same capitals
    // inside a file are accepted when it is listed.
    const std::vector<json> bad = {
        {{"id", "mine.md"}, {"update", {{"body", "x"}}}},
        {{"id", "mine.md"}, {"update", {{"name", "x"}}}},
        {{"id", "mine.md"}, {"update", {{"name", "x"}, {"body", "x"}, {"output", "PDF"}}}},
        {{"id", "mine.md"}, {"update", update("x", "x")}, {"expectedModifiedMs", -1}},
        {{"id", "mine.md"}, {"update", update("x", "x")}, {"expectedModifiedMs", 1.5}},
        {{"id", "mine.md"}, {"update", "x"}},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args.dump());
        // Only the refusal itself is checked; its wording is left open.
        refused("doc_templates_save", args);
    }
    EXPECT_EQ(read_bytes(file("mine.md")), "# Mine\n");
    // A null time counts as no time, so the save goes ahead unchecked, and an unknown argument is
    // ignored.
    ok("doc_templates_save", {{"id", "mine.md"}, {"update", update("x", "x")}, {"expectedModifiedMs", nullptr}, {"other", 1}});
}

// File times are coarse: a file written anew takes the clock's last tick (or the last fine time
// handed out), so a save right after another write can leave the very same millisecond. A page
// still holding the token of the version a save replaced must be refused all the same.
TEST_F(TemplateSaveTest, AStaleTokenIsRefusedAfterASaveInTheSameMillisecond)
{
    // Whether two writes share a millisecond depends on timing, so the sequence is repeated to
    // make a clash likely.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Writes past the save command, so this version's time comes from the file system alone.
        put("race.md", "---\ntemplate:\n  name: Race\n---\n\nWritten elsewhere " + std::to_string(round) + "\n");
        const std::uint64_t token = modified_ms("race.md");
        auto saved = ok("doc_templates_save", {{"id", "race.md"}, {"update", update("Race", "Saved\n")}, {"expectedModifiedMs", token}});
        const std::uint64_t next_token = saved["modified_ms"];
        // Strictly greater: an equal token would let the stale save below through.
        EXPECT_GT(next_token, token);
        // The token in the answer is the one on disk, so a caller can save again without reading
        // the file first.
        EXPECT_EQ(next_token, modified_ms("race.md"));
        EXPECT_EQ(refused("doc_templates_save", {{"id", "race.md"}, {"update", update("Race", "Stale\n")}, {"expectedModifiedMs", token}}),
                  kChanged);
        EXPECT_EQ(read_bytes(file("race.md")), "---\ntemplate:\n  name: Race\n---\n\nSaved\n");
    }
}

// The same rule whatever the replaced time was: a file whose time lies ahead of the clock (copied
// from a machine whose clock runs fast) still gets a later token from a save, never an earlier one.
TEST_F(TemplateSaveTest, ASaveAlwaysMovesTheTokenForward)
{
    put("ahead.md", "---\ntemplate:\n  name: Ahead\n---\n\nBody\n");
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct timespec times[2] {};
    // times[0] is the access time, left as it is; times[1] is the modification time.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = now.tv_sec + 3600;
    // The last 123 nanoseconds do not fit into a token, which keeps only the 500 milliseconds.
    times[1].tv_nsec = 500'000'123;
    ASSERT_EQ(::utimensat(AT_FDCWD, file("ahead.md").c_str(), times, 0), 0);
    const std::uint64_t token = modified_ms("ahead.md");
    EXPECT_EQ(token, std::uint64_t(now.tv_sec + 3600) * 1000 + 500);
    auto saved = ok("doc_templates_save", {{"id", "ahead.md"}, {"update", update("Ahead", "New\n")}, {"expectedModifiedMs", token}});
    // The clock is an hour behind the file, so its time would move the token back. The save uses
    // the replaced time plus one millisecond instead.
    EXPECT_EQ(saved["modified_ms"], token + 1);
    EXPECT_EQ(refused("doc_templates_save", {{"id", "ahead.md"}, {"update", update("Ahead", "Stale\n")}, {"expectedModifiedMs", token}}),
              kChanged);
    // The token from the last answer is accepted, and this save moves it on by one more, to token
    // + 2.
    ok("doc_templates_save", {{"id", "ahead.md"}, {"update", update("Ahead", "Newer\n")}, {"expectedModifiedMs", token + 1}});
    EXPECT_EQ(ok("doc_templates_get", {{"id", "ahead.md"}})["modified_ms"], token + 2);
}

} // namespace
} // namespace ostrel::testing
