// The page's playbook commands through the dispatcher with JSON arguments, on real files and a
// real trust.yaml in the data folder: inspection and approval, position lookups, a document's
// exceptions, and rewrite suggestions against the loopback fake of the cloud proxy.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/model_call_app.hpp"
#include "trust/document_exceptions.hpp"
#include "trust/trust_registry.hpp"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::cloud_answer;
using testing::kCloudRoute;
using testing::read_text;

// Two positions whose ids are the headings in lower case, cap and venue. Only Cap has a note, and
// neither has model wording, which the lookup below expects back as null.
const std::string kPlaybook = "# Playbook: Supply\n"
                              "## Cap\n- Preferred: 12 months\n- Note: Ask finance first.\n"
                              "## Venue\n- Preferred: Our courts\n";

// The argument is raw YAML, already indented as list items under playbook_exceptions. When it is
// empty the whole ostrel key is left out, which gives a document with no exceptions. The id doc-1
// is what added entries carry as their document.
std::string document(const std::string& exceptions = "")
{
    std::string text = "---\nid: doc-1\ncreated: 2024-05-01T10:00:00Z\nmodified: 2024-05-01T10:00:00Z\n";
    if (!exceptions.empty())
        text += "ostrel:\n  playbook_exceptions:\n" + exceptions;
    return text + "---\n\nThe body.\n";
}

// Adds a trust registry on the test's data folder to the application the base class sets up, so
// approvals end up in a trust.yaml that the tests can read.
class PlaybookCommands : public testing::ModelCallTest {
protected:
    PlaybookCommands()
    {
        // The member has the same name as the namespace. This compiles because a name before :: is
        // looked up only among namespaces, types and templates, so the member does not hide it.
        trust = trust::open_trust_registry(data_dir());
        app->services().manage(trust);
    }

    // Writing the same name again replaces the file, which is how the tests play an edit made
    // outside the application. The path comes back as text, ready for the JSON arguments.
    std::string put(const std::string& name, const std::string& text) const
    {
        return home.write("workspace/" + name, text).string();
    }
    std::string trust_file() const
    {
        // The marker tells a file that was never created from an empty one, so a test can demand
        // that a refusal left no trace.
        return fs::exists(data_dir() / "trust.yaml") ? read_text(data_dir() / "trust.yaml") : std::string("(none)");
    }

    std::shared_ptr<trust::TrustRegistry> trust;
};

TEST_F(PlaybookCommands, InspectApproveAndLookUpPositions)
{
    const std::string path = put("supply.playbook.md", kPlaybook);
    const json fresh = ok("playbook_inspect", {{"path", path}});
    // The whole object is compared, so an unapproved playbook must not carry a previous_hash. The
    // diff is null because there is no approved text to compare with.
    EXPECT_EQ(fresh["trust"], json({{"state", "unapproved"}}));
    EXPECT_TRUE(fresh["diff"].is_null());
    EXPECT_EQ(fresh["file_name"], "supply.playbook.md");
    EXPECT_GT(fresh["head_tokens"].get<std::uint32_t>(), 0u);
    const std::string hash = fresh["hash"];

    // The hash is well formed, 64 hex digits after the prefix, so it is refused because it does
    // not match the file and not because of its shape.
    EXPECT_EQ(refused("playbook_approve", {{"path", path}, {"expectedHash", "sha256:" + std::string(64, 'a')}}),
              "The playbook changed since the preview. Review it again.");
    EXPECT_EQ(trust_file(), "(none)");
    EXPECT_TRUE(ok("playbook_approve", {{"path", path}, {"expectedHash", hash}}).is_null());
    EXPECT_EQ(ok("playbook_inspect", {{"path", path}})["trust"], json({{"state", "approved"}}));

    put("supply.playbook.md", kPlaybook + "## Notice\n- Preferred: 30 days\n");
    const json changed = ok("playbook_inspect", {{"path", path}});
    // previous_hash is the hash that was approved, and the diff lists the position appended since
    // then.
    EXPECT_EQ(changed["trust"], json({{"state", "changed"}, {"previous_hash", hash}}));
    EXPECT_EQ(changed["diff"]["added"][0]["id"], "notice");

    const std::string approved_trust = trust_file();
    // This hash was once approved, but the file has moved on. Approval is tied to the text on disk
    // now, and the earlier approval must stay as it was.
    EXPECT_EQ(refused("playbook_approve", {{"path", path}, {"expectedHash", hash}}),
              "The playbook changed since the preview. Review it again.");
    EXPECT_EQ(trust_file(), approved_trust);

    // Without this folder the edited playbook goes back from changed to unapproved, with no diff,
    // although trust.yaml is still there.
    fs::remove_all(data_dir() / "trust" / "playbooks");
    const json lost = ok("playbook_inspect", {{"path", path}});
    EXPECT_EQ(lost["trust"], json({{"state", "unapproved"}}));
    EXPECT_TRUE(lost["diff"].is_null());

    const std::string current = lost["hash"];
    // The lookup works on an unapproved playbook as long as the hash is current. The preferred
    // text is not part of the answer.
    EXPECT_EQ(ok("playbook_position", {{"path", path}, {"positionId", "cap"}, {"expectedHash", current}}),
              json({{"id", "cap"}, {"title", "Cap"}, {"note", "Ask finance first."}, {"model_wording", nullptr}}));
    EXPECT_EQ(refused("playbook_position", {{"path", path}, {"positionId", "cap"}, {"expectedHash", hash}}),
              "The playbook changed since this check. Run the check again.");
    // Ids are compared exactly: "Cap" is the title, and the id is "cap".
    EXPECT_EQ(refused("playbook_position", {{"path", path}, {"positionId", "Cap"}, {"expectedHash", current}}),
              "This position is no longer in the playbook.");
    EXPECT_EQ(refused("playbook_inspect", {{"path", put("notes.md", "x")}}),
              "A playbook file name must end in .playbook.md.");
    // Only the name of the missing argument is pinned, not the full wording.
    EXPECT_NE(refused("playbook_position", {{"path", path}, {"positionId", "cap"}}).find("expectedHash"),
              std::string::npos);
}

TEST_F(PlaybookCommands, ExceptionLimitsCountCharactersAndBadArgumentsAreRefusedFirst)
{
    const std::string path = put("lease.md", document());
    // Spelled as a code point so that the source file's encoding does not matter. Two hundred of
    // them make 400 bytes, which a limit counted in bytes would treat differently from one counted
    // in characters.
    const std::string ae = "\u00e6"; // two bytes, one character
    std::string position_200;
    for (int char_idx = 0; char_idx < 200; ++char_idx)
        position_200 += ae;
    struct Case {
        const char* name;
        json exception;
        std::string refusal; // empty: accepted
    };
    // The limit for a position lies between 200 and 201 characters, and going over it is a
    // refusal, whereas a long note is cut from 700 to 500 and accepted. The playbook's suffix may
    // be in capitals. A null optional text counts as absent, but a value of the wrong type is
    // refused while the arguments are decoded.
    const Case cases[] = {
        {"a position of 200 two-byte characters", {{"playbook", "Lease.PLAYBOOK.md"}, {"position", position_200}}, ""},
        {"a position of 201", {{"playbook", "lease.playbook.md"}, {"position", position_200 + "x"}},
         "This decision cannot be saved."},
        {"a note cut to 500 characters",
         {{"playbook", "lease.playbook.md"}, {"position", "cap"}, {"note", std::string(700, 'n')}, {"other", 1}}, ""},
        {"null optional texts", {{"playbook", "lease.playbook.md"}, {"position", "venue"}, {"accepted_text", nullptr}}, ""},
        {"a missing position", {{"playbook", "lease.playbook.md"}},
         "invalid args `exception` for command `playbook_exception_add`: missing field `position`"},
        {"a number as note", {{"playbook", "lease.playbook.md"}, {"position", "cap"}, {"note", 5}},
         "invalid args `exception` for command `playbook_exception_add`: invalid type: integer `5`, expected a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew for each row, because every accepted row changes the document.
        const std::string before = read_text(path);
        const auto answer = call("playbook_exception_add", {{"path", path}, {"exception", c.exception}});
        if (c.refusal.empty()) {
            EXPECT_TRUE(answer.ok) << answer.refusal();
            // Entries added through the command keep the list trusted, so no confirmation is
            // needed between the rows.
            EXPECT_TRUE(answer.value["trusted"]);
        } else {
            EXPECT_FALSE(answer.ok);
            EXPECT_EQ(answer.refusal(), c.refusal);
            EXPECT_EQ(read_text(path), before);
        }
    }
    const json view = ok("playbook_exceptions_read", {{"path", path}});
    // Three of the six rows are accepted, and the entries stand in that order: index 1 is the one
    // with the long note.
    ASSERT_EQ(view["exceptions"].size(), 3u);
    EXPECT_EQ(view["exceptions"][1]["note"], std::string(500, 'n'));
    // Unknown keys are dropped rather than stored.
    EXPECT_FALSE(view["exceptions"][1].contains("other"));
    EXPECT_EQ(view["document_id"], "doc-1");
}

TEST_F(PlaybookCommands, ExceptionTrustFollowsTheEntriesNotTheirOrder)
{
    const std::string path = put("lease.md", document());
    for (const char* position : {"cap", "venue"})
        ok("playbook_exception_add", {{"path", path}, {"exception", {{"playbook", "lease.playbook.md"}, {"position", position}}}});
    const json trusted = ok("playbook_exceptions_read", {{"path", path}});
    EXPECT_TRUE(trusted["trusted"]);

    std::string text = read_text(path);
    // Each entry starts with this line, so the two finds mark where the cap and venue entries
    // begin. The closing fence is searched from the second entry on, since a search from the top
    // would hit the opening one.
    const std::size_t cap = text.find("  - document: doc-1");
    const std::size_t venue = text.find("  - document: doc-1", cap + 1);
    const std::size_t end = text.find("---\n", venue);
    // Joins head, second entry, first entry and tail: the same bytes with only the two entries
    // swapped.
    const std::string reordered = text.substr(0, cap) + text.substr(venue, end - venue) +
                                  text.substr(cap, venue - cap) + text.substr(end);
    put("lease.md", reordered);
    const json still = ok("playbook_exceptions_read", {{"path", path}});
    EXPECT_TRUE(still["trusted"]);
    EXPECT_EQ(still["hash"], trusted["hash"]);
    // Shows that the swap really took place: the entries are read in file order, while the hash
    // does not depend on it.
    EXPECT_EQ(still["exceptions"][0]["position"], "venue");

    // Inserts a note before the first date, that is, into the entry now standing first. A changed
    // entry breaks the trust that a changed order does not.
    put("lease.md", std::string(reordered).insert(reordered.find("    date:"), "    note: added by hand\n"));
    const json edited = ok("playbook_exceptions_read", {{"path", path}});
    EXPECT_FALSE(edited["trusted"]);
    EXPECT_EQ(refused("playbook_exception_add",
                      {{"path", path}, {"exception", {{"playbook", "lease.playbook.md"}, {"position", "notice"}}}}),
              "Review the exceptions that came with this file first.");
    // Confirming with the hash that was just read makes the edited list trusted again.
    EXPECT_TRUE(ok("playbook_exceptions_confirm", {{"path", path}, {"expectedHash", edited["hash"]}})["trusted"]);
}

TEST_F(PlaybookCommands, EveryExceptionRefusalLeavesTheDocumentAsItWas)
{
    // The list item is plain text where an entry should be a mapping, which makes it unreadable
    // and blocks further additions to this document.
    const std::string path = put("lease.md", document("  - plain text\n"));
    const std::string outside = home.write("elsewhere/lease.md", document()).string();
    const std::string no_front_matter = put("plain.md", "Just text.\n");
    const std::string own_file = (data_dir() / "settings.yaml").string();
    const json cap = {{"playbook", "lease.playbook.md"}, {"position", "cap"}};
    // The text for commands that write to the document: add, clear and remove. Reading and
    // confirming the settings file answer with the other text below.
    const std::string guard_text =
        "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, use Save As.";
    const std::string own_text = "This file belongs to Ostrel and can't be opened as a document.";
    struct Case {
        const char* name;
        const char* command;
        json args;
        std::string refusal;
    };
    // The rows with a bad playbook name and an overlong clause use the document with the
    // unreadable item, yet they get their own texts, so the arguments are checked before the
    // existing entries. Moving the entry check forward would change both answers.
    const Case cases[] = {
        {"add outside the workspace", "playbook_exception_add", {{"path", outside}, {"exception", cap}}, guard_text},
        {"clear outside the workspace", "playbook_exceptions_clear", {{"path", outside}}, guard_text},
        {"remove of the settings file", "playbook_exception_remove",
         {{"path", own_file}, {"exception", {{"document", ""}, {"playbook", "p"}, {"position", "q"}}}}, guard_text},
        {"read of the settings file", "playbook_exceptions_read", {{"path", own_file}}, own_text},
        {"confirm of the settings file", "playbook_exceptions_confirm", {{"path", own_file}, {"expectedHash", ""}}, own_text},
        {"add over an unreadable item", "playbook_exception_add", {{"path", path}, {"exception", cap}},
         "Some exceptions in this document could not be read. Fix them in another editor first."},
        {"a bad playbook name", "playbook_exception_add",
         {{"path", path}, {"exception", {{"playbook", "x/lease.playbook.md"}, {"position", "cap"}}}},
         "This decision cannot be saved."},
        {"too long a clause", "playbook_exception_add",
         {{"path", path}, {"exception", {{"playbook", "lease.playbook.md"}, {"position", "cap"}, {"accepted_text", std::string(2001, 'c')}}}},
         "This clause is too long to accept for this contract."},
        {"a stale confirmation", "playbook_exceptions_confirm", {{"path", path}, {"expectedHash", "sha256:0"}},
         "The exceptions changed since you looked at them. Review them again."},
        {"add without front matter", "playbook_exception_add", {{"path", no_front_matter}, {"exception", cap}},
         "Save the document to keep decisions."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = c.args["path"];
        // Each row carries a path, also for files outside the workspace and for the settings file,
        // so one comparison covers them all.
        const std::string before = read_text(target);
        EXPECT_EQ(refused(c.command, c.args), c.refusal);
        EXPECT_EQ(read_text(target), before);
    }
    // Checked once after all rows: none of the refusals may have recorded anything as trusted.
    EXPECT_EQ(trust_file(), "(none)");
}

TEST_F(PlaybookCommands, AnEditorsSaveWinsAndAPipeNamedLikeADocumentBlocksNothing)
{
    const std::string path = put("lease.md", document());
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write); // a contract kept private
    const std::string editor_text = document() + "Written by the editor meanwhile.\n";
    auto hook = std::make_shared<trust::ExceptionWriteHook>();
    // Runs inside the command just before it writes, which puts the editor's save between the
    // command's read and its write. The lambda refers to locals of this test, so it is only good
    // while the test runs.
    hook->before_write = [&](const fs::path&) { put("lease.md", editor_text); };
    app->services().manage(hook);
    const json cap = {{"playbook", "lease.playbook.md"}, {"position", "cap"}};
    EXPECT_EQ(refused("playbook_exception_add", {{"path", path}, {"exception", cap}}), "The decision could not be saved.");
    // The newer text must survive, and no trust may be recorded for a decision that was not saved.
    EXPECT_EQ(read_text(path), editor_text);
    EXPECT_EQ(trust_file(), "(none)");
    // Switched off so that the last addition below is not disturbed in the same way.
    hook->before_write = nullptr;

    const fs::path pipe = workspace() / "pipe.md";
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a command that simply opened the path would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(refused("playbook_exceptions_read", {{"path", pipe.string()}}), "The document could not be read.");
    EXPECT_EQ(refused("playbook_exception_add", {{"path", pipe.string()}, {"exception", cap}}),
              "The document could not be read.");
    // The same addition now succeeds on the text the editor left behind.
    EXPECT_TRUE(ok("playbook_exception_add", {{"path", path}, {"exception", cap}})["trusted"]);
    // The write must keep the file's mode: a replacement created with default permissions could
    // open a private contract to other users.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PlaybookCommands, RemediateFragment)
{
    const json input = {{"anchored_text", "The term is ten years."}, {"comment", "Too long"}, {"status", "red"},
                        {"category", "term"}, {"severity", "high"}, {"preferred", nullptr}};
    const std::string three = R"([{"text":"A","rationale":"a"},{"text":"B","rationale":"b"},{"text":"C","rationale":"c"}])";
    struct Case {
        const char* name;
        json args;
        // An empty answer marks a row that must be refused before any request goes out.
        std::string answer; // empty: nothing may be sent
        json result;        // null: refused
        std::string refusal;
    };
    json no_token = {{"provider", "Cloud"}, {"input", input}};
    json blank = {{"provider", "Cloud"}, {"input", input}, {"authToken", "t"}};
    // The token is present in this row, so the refusal can only be about the passage, which
    // consists of white space.
    blank["input"]["anchored_text"] = " \n ";
    // Copied from the blank case, so it has two faults. The expected text names the missing field,
    // which shows that decoding the arguments comes before the check for an empty passage.
    json missing = blank;
    missing["input"].erase("severity");
    const json args = {{"provider", "Cloud"}, {"input", input}, {"authToken", "t"}};
    // The array is found inside a code fence or between prose, and of five variants the first
    // three are kept.
    const Case cases[] = {
        {"a fenced answer", args, "```json\n" + three + "\n```", json::parse(three), ""},
        {"prose around the array", args, "Sure: " + three + "\nDone.", json::parse(three), ""},
        {"five variants", args,
         R"([{"text":"1","rationale":""},{"text":"2","rationale":""},{"text":"3","rationale":""},{"text":"4","rationale":""},{"text":"5","rationale":""}])",
         json::parse(R"([{"text":"1","rationale":""},{"text":"2","rationale":""},{"text":"3","rationale":""}])"), ""},
        {"a blank passage", blank, "", nullptr, "Cannot remediate an empty fragment"},
        {"no token", no_token, "", nullptr, "Cloud mode requires authentication token"},
        {"a missing input key", missing, "", nullptr,
         "invalid args `input` for command `remediate_fragment`: missing field `severity`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = cloud.request_count();
        // Refused rows get a usable answer scripted too: if a request were sent by mistake, the
        // command could succeed and the row would fail visibly.
        cloud.script("POST", kCloudRoute, {cloud_answer(c.answer.empty() ? three : c.answer)});
        if (c.result.is_null())
            EXPECT_EQ(refused("remediate_fragment", c.args), c.refusal);
        else
            EXPECT_EQ(ok("remediate_fragment", c.args), c.result);
        // Counted as a difference because the fake keeps counting across the rows.
        EXPECT_EQ(cloud.request_count() - before, c.answer.empty() ? 0u : 1u);
    }
    // The text is the complete array that was accepted above. Only the stop reason differs, so
    // that alone must cause the refusal.
    cloud.script("POST", kCloudRoute, {cloud_answer(three, "max_tokens")});
    EXPECT_EQ(refused("remediate_fragment", args), "The suggested fix was cut off at the length limit. Try again.");
    // The latest request is inspected, and its message must not mention a playbook position
    // because preferred was null in the input.
    const std::string sent = cloud_bodies().back()["messages"][0]["content"];
    EXPECT_EQ(sent.find("playbook position"), std::string::npos) << "a null preferred is left out";
}

} // namespace
} // namespace ostrel
