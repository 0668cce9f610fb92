// Creating, duplicating, instantiating and deleting templates through the dispatcher with JSON
// arguments, on a temporary data folder whose trash is the test's own.

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc_templates/builtin.hpp"
#include "doc_templates/format.hpp"
#include "doc_templates/library_fixture.hpp"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Create and duplicate share this answer for a failed write; create also gives it when no file
// name is left.
constexpr const char* kCouldNotCreate = "The template could not be created.";

// Counts direct entries, including hidden files and broken links. A missing folder counts as 0,
// because directory_iterator would throw on it.
std::size_t entries_in(const fs::path& folder)
{
    return fs::exists(folder) ? std::distance(fs::directory_iterator(folder), fs::directory_iterator()) : 0;
}

class TemplateCreateTest : public TemplateLibraryTest {
protected:
    // kind is JSON and not a string so that tests can send both accepted forms. A body left out
    // here is sent as an explicit null, which asks for the starting text.
    json create(const json& kind, const std::string& name, const json& body = nullptr)
    {
        return json(ok("doc_templates_create", {{"kind", kind}, {"name", name}, {"body", body}}));
    }
};

TEST_F(TemplateCreateTest, ADocumentStartsWithItsHeading)
{
    // The null body is replaced by a heading made from the trimmed name.
    const auto created = ok("doc_templates_create", {{"kind", "document"}, {"name", "  Offer "}, {"body", nullptr}});
    EXPECT_EQ(read_bytes(file("offer.md")), "---\ntemplate:\n  name: Offer\n  output: md\n---\n\n# Offer\n");
    nlohmann::ordered_json expected = {
        {"id", "offer.md"}, {"name", "Offer"}, {"description", nullptr}, {"kind", "document"}, {"output", "md"},
        {"builtin", false}, {"path", file("offer.md").string()}, {"metadata_error", false},
    };
    // Comparing the dumped text also checks the order of the keys.
    EXPECT_EQ(created.dump(), expected.dump());
    // Names need not be unique, but files must be: a taken file name gets the next free number,
    // starting at 2.
    EXPECT_EQ(create("document", "Offer")["id"], "offer-2.md");
    // The kind may also come as an object whose single key has the value null.
    EXPECT_EQ(create({{"document", nullptr}}, "Offer")["id"], "offer-3.md");
}

TEST_F(TemplateCreateTest, APlaybookStartsFromTheBlankPlaybook)
{
    const auto created = create("playbook", "Acme MSA");
    EXPECT_EQ(created["id"], "acme-msa.playbook.md");
    EXPECT_EQ(created["kind"], "playbook");
    // Reported as md although the file written below has no output line.
    EXPECT_EQ(created["output"], "md");
    EXPECT_EQ(created["name"], "Acme MSA");
    std::string body(doc_templates::blank_playbook_text());
    // The blank playbook opens with a placeholder heading. Only that first line changes, so the
    // rest of the expected body is the built-in text as it stands.
    body.replace(0, std::string("# Playbook: [Agreement name]").size(), "# Playbook: Acme MSA");
    EXPECT_EQ(read_bytes(file("acme-msa.playbook.md")), "---\ntemplate:\n  name: Acme MSA\n---\n\n" + body);
    EXPECT_EQ(create({{"playbook", nullptr}}, "Acme MSA")["id"], "acme-msa-2.playbook.md");
}

TEST_F(TemplateCreateTest, ASentBodyIsUsedWithoutItsLeadingLineBreaks)
{
    // The two line breaks at the start, \n and \r\n, are dropped, and the single blank line in the
    // file comes from composing it. No heading is added to a body that was sent.
    create("document", "Letter", "\n\r\nDear {{CLIENT_NAME}},\n");
    EXPECT_EQ(read_bytes(file("letter.md")), "---\ntemplate:\n  name: Letter\n  output: md\n---\n\nDear {{CLIENT_NAME}},\n");
    create("playbook", "Mine", "## Only a position\n");
    EXPECT_EQ(read_bytes(file("mine.playbook.md")), "---\ntemplate:\n  name: Mine\n---\n\n## Only a position\n");
}

TEST_F(TemplateCreateTest, NamesGiveTheirFileStems)
{
    struct Case {
        std::string name;
        std::string id;
    };
    // Letters are lower-cased and each run of other characters becomes one hyphen, with none left
    // at the ends. ASCII digits stay; ² and Arabic-Indic digits do not. Device names reserved on
    // Windows, such as CON or com7, get a prefix, but com10 does not. A name with nothing left
    // becomes template, so the order counts here: "!!!" takes template.md and "-" gets
    // template-2.md. The stem is cut at 120 bytes, which is 60 two-byte letters, and a hyphen left
    // by the cut is removed.
    const std::vector<Case> cases = {
        {"Master Services Agreement (Customer)", "master-services-agreement-customer.md"},
        {"Umowa o dzieło – wzór", "umowa-o-dzieło-wzór.md"},
        {"CON", "template-con.md"},
        {"Lpt0", "template-lpt0.md"},
        {"com7", "template-com7.md"},
        {"NUL", "template-nul.md"},
        {"con-2", "con-2.md"},
        {"com10", "com10.md"},
        {"aux1", "aux1.md"},
        {"!!!", "template.md"},
        {"-", "template-2.md"},
        {"Room 2²", "room-2.md"},
        {"Año 2025", "año-2025.md"},
        {"İstanbul", "i\xcc\x87stanbul.md"},
        {"snake_case.and.dots", "snake-case-and-dots.md"},
        {"٣ Arabic-Indic ٣ digits", "arabic-indic-digits.md"},
        {std::string(200, 'a'), std::string(120, 'a') + ".md"},
        {[] { std::string name; for (int i = 0; i < 200; ++i) name += "é"; return name; }(),
         [] { std::string stem; for (int i = 0; i < 60; ++i) stem += "é"; return stem + ".md"; }()},
        {std::string(119, 'b') + " c", std::string(119, 'b') + ".md"}, // the cut ends in a hyphen
    };
    for (const auto& [name, id] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(create("document", name)["id"], id);
        EXPECT_TRUE(fs::is_regular_file(file(id)));
    }
}

// Whatever the name holds, the file's front matter reads it back as the same text.
TEST_F(TemplateCreateTest, NamesReadBackUnchanged)
{
    // Written bare, many of these would be read as something other than the same text: true as a
    // boolean, 1.50 as a number, #hash as a comment, [x] as a list. Tabs, repeated spaces and a
    // closing backslash must survive too.
    for (const std::string name : {"true", "2024", "1.50", "null", "~", "Offer: 2024", "#hash", "- dash", "[x]", "{a: b}",
                                   "'quoted'", "\"double\"", "a  b", "*star", "&anchor", "!tag", "%percent", "@at", "`tick",
                                   "tab\there", "trailing \\", "ünïcödé ✓"}) {
        SCOPED_TRACE(name);
        const std::string id = create("document", name)["id"];
        EXPECT_EQ(ok("doc_templates_get", {{"id", id}})["name"], name);
        const auto list = ok("doc_templates_list", json::object());
        // The file is removed at the end of each round, so the last entry is the only one.
        EXPECT_FALSE(list.back()["metadata_error"].get<bool>());
        fs::remove(file(id));
    }
}

TEST_F(TemplateCreateTest, RefusalsWriteNothing)
{
    // The NUL case needs its length of 9, since a string built from the bare literal would end at
    // "Offer". The last three hold invisible characters that change the direction of text.
    for (const auto& [name, refusal] : std::vector<std::pair<std::string, std::string>>{
             {"   ", "Give the template a name."},
             {"two\nlines", "A template name is one line of at most 200 characters."},
             {std::string(201, 'x'), "A template name is one line of at most 200 characters."},
             {std::string("Offer\0.md", 9), std::string(doc_templates::kNameControlMessage)},
             {"Offer \u202Efdp.exe", std::string(doc_templates::kNameControlMessage)},
             {"\u202AOffer", std::string(doc_templates::kNameControlMessage)},
             {"Offer \u2066x\u2069", std::string(doc_templates::kNameControlMessage)}}) {
        EXPECT_EQ(refused("doc_templates_create", {{"kind", "document"}, {"name", name}}), refusal);
    }
    EXPECT_FALSE(fs::exists(library())); // a bad name never makes the folder
    // A kind in the wrong case, one with a value other than null, two kinds at once, and a number.
    for (const json& kind : {json("Document"), json({{"document", 1}}), json({{"document", nullptr}, {"playbook", nullptr}}), json(3)})
        refused("doc_templates_create", {{"kind", kind}, {"name", "Offer"}});
    EXPECT_FALSE(fs::exists(library()));

    // The front matter takes 44 bytes, so a body of 1,048,532 bytes fills the limit exactly and
    // one more byte is refused.
    const std::string head = "---\ntemplate:\n  name: Big\n  output: md\n---\n\n";
    create("document", "Big", std::string(1'048'576 - head.size(), 'x'));
    EXPECT_EQ(fs::file_size(file("big.md")), 1'048'576u);
    EXPECT_EQ(refused("doc_templates_create", {{"kind", "document"}, {"name", "Big"}, {"body", std::string(1'048'577 - head.size(), 'x')}}),
              "A template can be at most 1 MB.");
    // big.md is taken, so big-2.md is the name a second file would have had.
    EXPECT_FALSE(fs::exists(file("big-2.md")));

    put("offer.md", "# Offer\n");
    // With offer.md, these 997 files and the link below, the plain name and the numbers 2 to 999
    // are used up. Create then gives up and does not try 1000.
    for (int number = 2; number <= 998; ++number)
        put("offer-" + std::to_string(number) + ".md", "");
    fs::create_symlink(home / "nowhere", file("offer-999.md")); // a broken link takes the name too
    const std::size_t before = entries_in(library());
    EXPECT_EQ(refused("doc_templates_create", {{"kind", "document"}, {"name", "Offer"}}), kCouldNotCreate);
    EXPECT_EQ(entries_in(library()), before);
    // Creation did not follow the link, which would have made a file outside the library.
    EXPECT_FALSE(fs::exists(home / "nowhere"));
}

TEST_F(TemplateCreateTest, ALibraryThatCannotBeMadeIsReported)
{
    // With a regular file at its path, the folder cannot be created.
    write_bytes(library(), "a file where the folder belongs");
    EXPECT_EQ(refused("doc_templates_create", {{"kind", "document"}, {"name", "Offer"}}),
              "The template library could not be opened.");
}

// A write that fails after the exclusive creation (here: the process may write no file larger
// than 4 KiB) leaves no partial template behind, and the name is free for the next attempt.
TEST_F(TemplateCreateTest, AFailedWriteRemovesTheFileItCreated)
{
    // At over 5,000 bytes its copy goes past the limit, so it has to be written before the limit
    // is set.
    put("source.md", "# Source\n" + std::string(5'000, 's'));
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that the command can handle.
    auto* previous_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so the answers are only stored here and checked after
    // the limit and the signal handler are restored.
    const auto create_answer = call("doc_templates_create", {{"kind", "document"}, {"name", "Long"}, {"body", std::string(10'000, 'x')}});
    const auto duplicate_answer = call("doc_templates_duplicate", {{"id", "source.md"}});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous_handler);

    EXPECT_FALSE(create_answer.ok);
    EXPECT_EQ(create_answer.refusal(), kCouldNotCreate);
    EXPECT_FALSE(fs::exists(file("long.md")));
    EXPECT_FALSE(duplicate_answer.ok);
    EXPECT_EQ(duplicate_answer.refusal(), kCouldNotCreate);
    EXPECT_FALSE(fs::exists(file("source-copy.md")));
    // Getting long.md and not long-2.md proves that the failed attempt left no file holding the
    // name.
    EXPECT_EQ(create("document", "Long", "short\n")["id"], "long.md");
}

class TemplateDuplicateTest : public TemplateLibraryTest {
protected:
    // Returns the id of the copy; a refusal is recorded as a failure by ok.
    std::string duplicate(const std::string& id)
    {
        return ok("doc_templates_duplicate", {{"id", id}})["id"];
    }
};

TEST_F(TemplateDuplicateTest, ABuiltinCopyIsTheUsersOwn)
{
    const auto& builtin = doc_templates::builtin_templates()[1];
    // The entry is picked by position, so the test stops here if the list is ever reordered.
    ASSERT_EQ(builtin.file_name, "nda-mutual.playbook.md");
    put("nda-mutual.playbook.md", std::string(builtin.text));
    const auto copy = ok("doc_templates_duplicate", {{"id", "nda-mutual.playbook.md"}});
    EXPECT_EQ(copy["id"], "nda-mutual-copy.playbook.md");
    EXPECT_EQ(copy["name"], "Mutual Non-Disclosure Agreement (copy)");
    EXPECT_EQ(copy["builtin"], false);
    EXPECT_EQ(copy["kind"], "playbook");
    // Starts at the playbook's heading, leaving out the built-in's own front matter.
    const std::string body(builtin.text.substr(builtin.text.find("# Playbook: ")));
    // The description is carried over and the built-in mark is not, which is what allows the save
    // and the delete below.
    EXPECT_EQ(read_bytes(file("nda-mutual-copy.playbook.md")),
              "---\ntemplate:\n  name: Mutual Non-Disclosure Agreement (copy)\n  description: Starter playbook in English\n---\n\n" + body);
    // The first copy still exists, so the second one is numbered.
    EXPECT_EQ(duplicate("nda-mutual.playbook.md"), "nda-mutual-copy-2.playbook.md");
    // The copy can be saved and deleted like any template of the user's.
    ok("doc_templates_save", {{"id", "nda-mutual-copy.playbook.md"}, {"update", {{"name", "Mine"}, {"body", body}}}});
    EXPECT_EQ(ok("doc_templates_delete", {{"id", "nda-mutual-copy.playbook.md"}}), nullptr);
}

TEST_F(TemplateDuplicateTest, CopiesOfCopiesStayInOneSeries)
{
    struct Case {
        std::string source;
        std::vector<std::string> copies; // the ids of successive duplicates
    };
    // An ending of -copy or -copy-N is taken off before -copy is added, and the first free name
    // wins: plan-copy-7 gives plan-copy, while deal-copy finds that name taken by itself and gives
    // deal-copy-2. -copyedit and -copy-12a are not such endings and stay. Capitals in the stem are
    // kept, but the extension becomes .md. A long stem is cut to 120 bytes before the ending is
    // added, so the result can be longer than that.
    const std::vector<Case> cases = {
        {"offer.md", {"offer-copy.md", "offer-copy-2.md", "offer-copy-3.md"}},
        {"Offer.MD", {"Offer-copy.md"}},
        {"deal-copy.md", {"deal-copy-2.md", "deal-copy-3.md"}},
        {"plan-copy-7.md", {"plan-copy.md", "plan-copy-2.md"}},
        {"offer-copyedit.md", {"offer-copyedit-copy.md"}},
        {"trail-copy-.md", {"trail-copy-copy.md"}},
        {"x-copy-12a.md", {"x-copy-12a-copy.md"}},
        {"-copy.md", {"-copy-2.md", "-copy-3.md"}},
        {std::string(130, 'l') + ".md", {std::string(120, 'l') + "-copy.md"}},
    };
    for (const auto& c : cases)
        put(c.source, "# " + c.source + "\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // Earlier copies stay in the folder, so each further duplicate of the same source has to
        // find the next number.
        for (const auto& copy : c.copies)
            EXPECT_EQ(duplicate(c.source), copy);
    }
}

TEST_F(TemplateDuplicateTest, TheFrontMatterLosesTheDocumentsIdentity)
{
    put("bare.md", "\n\n# Bare\nText\n");
    duplicate("bare.md");
    // A file without front matter gets a block holding just the name, taken from its heading; the
    // heading in the body keeps the old name.
    EXPECT_EQ(read_bytes(file("bare-copy.md")), "---\ntemplate:\n  name: Bare (copy)\n---\n\n# Bare\nText\n");

    put("doc.md", "---\nid: doc_0123456789ab\ncreated: 2024-01-01\ntemplate:\n  name: Doc\n  output: pdf\n  builtin: false\n"
                  "  version: 2\nmodified: 2024-02-02\nstatus: draft\n---\nBody\n");
    duplicate("doc.md");
    // id, created, modified, version and builtin are gone. A removed key's place goes to the last
    // entry, so status moves to where id was and now stands before template.
    EXPECT_EQ(read_bytes(file("doc-copy.md")), "---\nstatus: draft\ntemplate:\n  name: Doc (copy)\n  output: pdf\n---\n\nBody\n");

    // The name already has the full 200 characters, so there is no room for " (copy)" and the copy
    // reads back with the same 200 letters.
    put("long.md", "---\ntemplate:\n  name: " + std::string(200, 'n') + "\n---\n");
    duplicate("long.md");
    EXPECT_EQ(ok("doc_templates_get", {{"id", "long-copy.md"}})["name"], std::string(200, 'n'));
}

TEST_F(TemplateDuplicateTest, RefusalsWriteNothing)
{
    put("broken.md", "---\ntemplate: [\n---\n# Broken\n");
    put("scalar.md", "---\njust text\n---\n# Scalar\n");
    put("huge.md", std::string(1'048'577, 'x'));
    put("latin1.md", "# Caf\xe9\n");
    // The first two fail on their properties: one does not parse and the other is a plain text
    // instead of keys and values. A path leading out of the library gets the same answer as a
    // missing file.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"broken.md", "The properties at the top of this file can't be read. Open the file to fix them."},
        {"scalar.md", "The properties at the top of this file can't be read. Open the file to fix them."},
        {"huge.md", "This template is larger than 1 MB."},
        {"latin1.md", "The template is not UTF-8 text."},
        {"missing.md", kNotInLibrary},
        {"../settings.yaml", kNotInLibrary},
    };
    for (const auto& [id, refusal] : cases)
        EXPECT_EQ(refused("doc_templates_duplicate", {{"id", id}}), refusal) << id;
    // The four files put above and no copy.
    EXPECT_EQ(entries_in(library()), 4u);
    // A copy one byte over the limit is refused before a name is chosen.
    put("big.md", "---\ntemplate:\n  name: Big\n---\n\n" + std::string(1'048'576 - 31, 'x'));
    // The source is exactly 1,048,576 bytes, 31 of them front matter, so it can still be read. The
    // longer name in the copy is what takes it over the limit.
    EXPECT_EQ(refused("doc_templates_duplicate", {{"id", "big.md"}}), "A template can be at most 1 MB.");
    EXPECT_EQ(entries_in(library()), 5u);
}

class TemplateInstantiateTest : public TemplateLibraryTest {};

TEST_F(TemplateInstantiateTest, TheNewDocumentGetsTheRemainingProperties)
{
    // extra is JSON so that a case can expect null, which means no properties remain, and not an
    // empty text.
    struct Case {
        std::string id;
        std::string text;
        json extra; // text or null
        std::string body;
    };
    // The template block and the keys that describe one particular document are dropped, and the
    // rest is returned as YAML text. In ordered.md the removals move tags ahead of status.
    // Placeholders such as {{CLIENT_NAME}} come back unfilled, and a file without front matter
    // keeps its leading line breaks.
    const std::vector<Case> cases = {
        {"block-only.md", "---\ntemplate:\n  name: Block\n  output: html\n---\n\nDear {{CLIENT_NAME}}, [DATE_SIGNED:date]\n", nullptr,
         "Dear {{CLIENT_NAME}}, [DATE_SIGNED:date]\n"},
        {"ordered.md", "---\ntemplate:\n  name: Ordered\nstatus: draft\ntags:\n- a\nid: doc_0123456789ab\n---\nBody\n",
         "tags:\n- a\nstatus: draft\n", "Body\n"},
        {"all-dropped.md", "---\nid: doc_0123456789ab\ntitle: T\ncreated: 1\nmodified: 2\nostrel:\n  language: en\nsummary: S\n"
                           "entities: []\nrelated: []\nparent: p\nsource_file: s\nconverted: true\ncategory: legal\n---\nB\n",
         "category: legal\n", "B\n"},
        {"bare.md", "\n\nNo {{FRONT}} matter\n", nullptr, "\n\nNo {{FRONT}} matter\n"},
    };
    for (const auto& c : cases)
        put(c.id, c.text);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto instance = ok("doc_templates_instantiate", {{"id", c.id}});
        std::vector<std::string> keys;
        for (auto member = instance.begin(); member != instance.end(); ++member)
            keys.push_back(member.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"name", "kind", "output", "extra_frontmatter", "body"}));
        // Converted from ordered_json so that both sides have the same type.
        EXPECT_EQ(json(instance["extra_frontmatter"]), c.extra);
        EXPECT_EQ(instance["body"], c.body);
        EXPECT_EQ(read_bytes(file(c.id)), c.text); // never written
    }
    const auto block = ok("doc_templates_instantiate", {{"id", "block-only.md"}});
    EXPECT_EQ(block["name"], "Block");
    EXPECT_EQ(block["kind"], "document");
    EXPECT_EQ(block["output"], "html");
}

TEST_F(TemplateInstantiateTest, UnreadablePropertiesAreRefused)
{
    // Unlike get, which returns the body of such a file with a flag, instantiate refuses it.
    put("broken.md", "---\n[unclosed\n---\nBody\n");
    EXPECT_EQ(refused("doc_templates_instantiate", {{"id", "broken.md"}}),
              "The properties at the top of this template can't be read. Open the file from Settings to fix them.");
    EXPECT_EQ(refused("doc_templates_instantiate", {{"id", "notes.txt"}}), kNotInLibrary);
}

class TemplateDeleteTest : public TemplateLibraryTest {};

TEST_F(TemplateDeleteTest, UserTemplatesGoToTheTrashAndBuiltinsStay)
{
    const std::string shipped = "---\ntemplate:\n  name: Shipped\n  builtin: true\n---\n";
    put("shipped.md", shipped);
    put("mine.md", "# Mine, to be deleted\n");
    put("huge.md", std::string(1'048'577, 'x'));
    // Makes ../settings.yaml lead to a file that exists, so the refusal below comes from the form
    // of the id and not from a missing file.
    write_bytes(home / "data" / "settings.yaml", "workspaces: {}\n");

    // The size limit for reading applies to deleting as well, so huge.md stays where it is.
    const std::vector<std::pair<std::string, std::string>> refusals = {
        {"shipped.md", "This is a built-in template and can't be deleted."},
        {"huge.md", "This template is larger than 1 MB."},
        {"../settings.yaml", kNotInLibrary},
        {"notes.txt", kNotInLibrary},
        {"missing.md", kNotInLibrary},
    };
    for (const auto& [id, refusal] : refusals)
        EXPECT_EQ(refused("doc_templates_delete", {{"id", id}}), refusal) << id;
    EXPECT_EQ(read_bytes(file("shipped.md")), shipped);
    EXPECT_TRUE(fs::exists(file("huge.md")));
    EXPECT_TRUE(fs::exists(home / "data" / "settings.yaml"));

    // A successful delete has no value to give, so it answers null.
    EXPECT_EQ(ok("doc_templates_delete", {{"id", "mine.md"}}), nullptr);
    EXPECT_FALSE(fs::exists(file("mine.md")));
    bool in_trash = false;
    // Searches by content because the trash may store the file under another name, and the folder
    // is shared by the whole test program and may hold files from other tests.
    for (const auto& entry : fs::directory_iterator(template_trash_files()))
        in_trash = in_trash || read_bytes(entry.path()) == "# Mine, to be deleted\n";
    EXPECT_TRUE(in_trash);
}

} // namespace
} // namespace ostrel::testing
