// The classification of a saved import through the dispatcher against the loopback fake of the
// cloud proxy: what fills the front matter, what is kept, and every way it ends without a write.

#include "memory_bootstrap/import_classification.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "filesystem/frontmatter_document.hpp"
#include "memory_bootstrap/memory_bootstrap.hpp"
#include "support/log_capture.hpp"
#include "support/model_call_app.hpp"

namespace ostrel::document_memory {
namespace {

using fakes::ScriptedReply;
using nlohmann::json;
using testing::cloud_answer;
using testing::kCloudRoute;

// Runs the classification of an imported file from end to end. A test writes a document into the
// workspace, scripts what the fake cloud will answer, sends the command through the dispatcher and
// then reads the file back. The tests about edits made meanwhile add a hook that rewrites the
// file, either when the request arrives or just before the write; the latter calls the function
// directly, as that hook is passed in its options. In the tests that end without a write, the file
// must keep its exact bytes.
class ImportClassification : public testing::ModelCallTest {
protected:
    std::filesystem::path write_import(const std::string& name, const std::string& text)
    {
        return home.write("workspace/" + name, text);
    }
    // The token is a JSON value rather than a string so that a case can also pass null.
    static json args_for(const std::filesystem::path& path, json token = "token-1")
    {
        return {{"path", path.string()}, {"authToken", std::move(token)}};
    }
};

TEST_F(ImportClassification, FillsWhatIsMissingAndKeepsWhatLayerZeroFound)
{
    // The document has a type but no tone. The missing tone is what lets the classification run,
    // and the type shows that a value already there is not replaced.
    const auto path = write_import("contract.md", "---\nid: doc_1\ntitle: Contract\nsource: import\nostrel:\n"
                                                  "  document_type: contract\n---\n\n" +
                                                      std::string(2500, 'a') + "\n");
    // The reply is untidy on purpose: it sits in a code fence, its type disagrees with the file,
    // and its values need normalising. "DE-at" becomes "de-at", "Very formal" becomes
    // "very_formal", and runs of white space in the summary, the newline included, shrink to one
    // blank.
    cloud.script("POST", kCloudRoute,
                 {cloud_answer("```json\n{\"type\": \"letter\", \"language\": \"DE-at\", \"tone\": \"Very formal\", "
                               "\"constraints\": [\"x\"], \"summary\": \"  A   contract\\n about rent. \"}\n```")});
    // Set up before the call so that the lines logged during it are captured.
    testing::LogCapture log;

    EXPECT_EQ(ok("classify_imported_document", args_for(path)), json());

    const auto parsed = parse_frontmatter(testing::read_text(path));
    ASSERT_TRUE(parsed) << parsed.error().message();
    ASSERT_TRUE(parsed->frontmatter.ostrel);
    EXPECT_EQ(parsed->frontmatter.ostrel->document_type, "contract"); // kept
    EXPECT_EQ(parsed->frontmatter.ostrel->language, "de-at");
    EXPECT_EQ(parsed->frontmatter.ostrel->tone, "very_formal"); // as the documents' normaliser stores it
    EXPECT_TRUE(parsed->frontmatter.ostrel->constraints.empty()); // constraints are not the import's business
    EXPECT_EQ(parsed->frontmatter.summary, "A contract about rent.");
    // The body must come back complete, although the model was sent just a part of it.
    EXPECT_EQ(parsed->body, std::string(2500, 'a') + "\n");
    EXPECT_TRUE(log.contains("ostrel_lib::commands::convert: [Import] Layer 2 classification complete for: " + path.string()));

    // The cloud's fast mode, and only the first 2,000 characters of the body.
    const auto bodies = cloud_bodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["model_mode"], "fast");
    EXPECT_EQ(bodies[0]["max_tokens"], 300);
    const std::string sent = bodies[0]["messages"][0]["content"].dump();
    // The two searches together fix the length: 2,000 letters in a row are found and 2,001 are
    // not, so the excerpt is exactly 2,000 long.
    EXPECT_NE(sent.find(std::string(2000, 'a')), std::string::npos);
    EXPECT_EQ(sent.find(std::string(2001, 'a')), std::string::npos);

    // Classified now (it has a tone): a second call sends nothing and writes nothing.
    const std::string after = testing::read_text(path);
    EXPECT_EQ(ok("classify_imported_document", args_for(path)), json());
    // The count is still the one from the first call, so the second ended before sending anything.
    EXPECT_EQ(cloud.request_count(), 1u);
    EXPECT_EQ(testing::read_text(path), after);
}

TEST_F(ImportClassification, AnExistingSummaryStaysAndTheExcerptCountsCharacters)
{
    // 1,999 two-byte characters and then "Z": the excerpt holds all 2,000 characters (4,000 bytes).
    std::string body;
    // Two-byte characters tell the two ways of counting apart: 2,000 bytes would end after 1,000
    // of them, long before the "Z".
    for (int index = 0; index < 1999; ++index)
        body += "é";
    body += "Z and more";
    const auto path = write_import("letter.md", "---\nid: doc_2\nsummary: Mine\n---\n\n" + body + "\n");
    cloud.script("POST", kCloudRoute, {cloud_answer(R"({"tone": "warm", "summary": "Theirs"})")});

    EXPECT_EQ(ok("classify_imported_document", args_for(path)), json());
    const auto parsed = parse_frontmatter(testing::read_text(path));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->frontmatter.summary, "Mine");
    // The file had no ostrel section, so the tone from the reply must have created one.
    EXPECT_EQ(parsed->frontmatter.ostrel->tone, "warm");
    const std::string sent = cloud_bodies().at(0)["messages"][0]["content"].get<std::string>();
    // Finding "éZ" shows that the excerpt reaches character 2,000, and the missing "Z and" shows
    // that it stops there.
    EXPECT_NE(sent.find("éZ"), std::string::npos);
    EXPECT_EQ(sent.find("Z and"), std::string::npos);
}

TEST_F(ImportClassification, EndsWithoutAWrite)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<ScriptedReply> replies; // empty: no request may be sent
        json token;
        std::string refusal; // empty: answers null
        std::string logged;
    };
    // The endings fall into three groups. A tone already present or a blank body answers null
    // without a request. Missing front matter or a missing token is refused, also without a
    // request. After a request, a reply in prose is logged and answers null, while an error status
    // from the cloud is refused.
    const std::vector<Case> cases = {
        {"tone already there", "---\nid: doc_3\nostrel:\n  tone: dry\n---\n\nBody.\n", {}, "token-1", "", ""},
        {"blank body", "---\nid: doc_3\n---\n\n  \n\n\t\n", {}, "token-1", "", ""},
        {"no front matter", "Just text.\n", {}, "token-1", "Document does not have frontmatter", ""},
        {"no token", "---\nid: doc_3\n---\n\nBody.\n", {}, nullptr, "Cloud mode requires authentication token", ""},
        {"empty token", "---\nid: doc_3\n---\n\nBody.\n", {}, "", "Cloud mode requires authentication token", ""},
        {"prose reply", "---\nid: doc_3\n---\n\nBody.\n", {cloud_answer("It is a contract, I think.")}, "token-1", "",
         "[Import] Layer 2 classification response was not valid JSON: Invalid JSON: "},
        {"cloud failure", "---\nid: doc_3\n---\n\nBody.\n", {ScriptedReply::json(400, {{"error", "bad request"}})}, "token-1",
         "Classification failed: ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write_import("case.md", c.text);
        // All cases share one fixture and one fake cloud, so requests are counted from here and
        // not from zero.
        const std::size_t before = cloud.request_count();
        // Cases that must send nothing get a valid reply as well, so an unexpected request would
        // be answered normally and show up in the count.
        cloud.script("POST", kCloudRoute, c.replies.empty() ? std::vector<ScriptedReply>{cloud_answer("{}")} : c.replies);
        testing::LogCapture log;
        auto answer = call("classify_imported_document", args_for(path, c.token));
        if (c.refusal.empty()) {
            EXPECT_TRUE(answer.ok) << answer.value;
            EXPECT_EQ(answer.value, json());
        } else {
            EXPECT_FALSE(answer.ok);
            // Compares the beginning alone, because some messages go on with details of the
            // failure.
            EXPECT_TRUE(answer.refusal().starts_with(c.refusal)) << answer.refusal();
        }
        if (!c.logged.empty()) {
            EXPECT_TRUE(log.contains(c.logged));
        }
        // A lower bound for the cases that do send, which leaves room for repeated attempts; the
        // check below is exact for those that must not send.
        EXPECT_GE(cloud.request_count() - before, c.replies.empty() ? 0u : 1u);
        if (c.replies.empty()) {
            EXPECT_EQ(cloud.request_count(), before);
        }
        EXPECT_EQ(testing::read_text(path), c.text); // byte-identical
    }
}

TEST_F(ImportClassification, ALateReplyTimesOut)
{
    // Puts a limit of 300 ms into the app's services before the call. The reply takes 3,000 ms,
    // ten times as long, so the limit is reached well before it.
    app->services().manage(std::make_shared<ClassificationTimeLimit>(ClassificationTimeLimit{std::chrono::milliseconds(300)}));
    const std::string text = "---\nid: doc_4\n---\n\nBody.\n";
    const auto path = write_import("late.md", text);
    auto slow = cloud_answer(R"({"tone": "dry"})");
    slow.delay = std::chrono::milliseconds(3000);
    cloud.script("POST", kCloudRoute, {slow});
    EXPECT_EQ(refused("classify_imported_document", args_for(path)), "Classification timed out");
    EXPECT_EQ(testing::read_text(path), text);
}

TEST_F(ImportClassification, RefusesAPathOutsideTheWorkspaceBeforeReadingIt)
{
    // The document is otherwise fit for classification, with front matter, a body and no tone, so
    // its place is the one reason left to refuse it.
    const auto outside = home.write("elsewhere/doc.md", "---\nid: doc_5\n---\n\nBody.\n");
    EXPECT_EQ(refused("classify_imported_document", args_for(outside)),
              "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, use Save As.");
    EXPECT_EQ(cloud.request_count(), 0u);
}

TEST_F(ImportClassification, EditsSavedDuringTheCallAreKept)
{
    // A save while the model answered: the second reading is what gets merged.
    const auto path = write_import("edited.md", "---\nid: doc_6\n---\n\nFirst body.\n");
    auto slow = cloud_answer(R"({"tone": "dry", "summary": "S"})");
    // The delay holds the reply back so that the save made by the hook below is on disk before the
    // answer is merged.
    slow.delay = std::chrono::milliseconds(300);
    cloud.script("POST", kCloudRoute, {slow});
    // Runs when the request reaches the fake cloud, which is after the first reading of the file.
    // The new text changes both title and body, so the checks below can tell which reading was
    // used.
    cloud.on_request([&](const fakes::RecordedRequest&) {
        home.write("workspace/edited.md", "---\nid: doc_6\ntitle: Renamed\n---\n\nThe user's newer body.\n");
    });
    EXPECT_EQ(ok("classify_imported_document", args_for(path)), json());
    const auto parsed = parse_frontmatter(testing::read_text(path));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->frontmatter.title, "Renamed");
    EXPECT_EQ(parsed->body, "The user's newer body.\n");
    // The tone comes from the reply and is added to the newer text, so both changes survive.
    EXPECT_EQ(parsed->frontmatter.ostrel->tone, "dry");
}

TEST_F(ImportClassification, ASaveBetweenTheAnswerAndTheWriteIsKept)
{
    const auto path = write_import("raced.md", "---\nid: doc_7\n---\n\nFirst body.\n");
    cloud.script("POST", kCloudRoute, {cloud_answer(R"({"tone": "dry"})")});
    const std::string saved = "---\nid: doc_7\n---\n\nThe user's newer body, saved at the last moment.\n";
    ImportClassificationOptions options;
    // Saves later than in the test before, when the merged text is about to be written. It is too
    // late to merge again, so the call has to fail and leave the saved file as it is.
    options.before_write = [&] { home.write("workspace/raced.md", saved); };
    // Called directly and not through the dispatcher, because the hook travels in the options
    // argument.
    const auto result = classify_imported_document(path.string(), "token-1", {*app, *prompt_registry, *guard}, options);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().message().starts_with("Failed to write: ")) << result.error().message();
    EXPECT_EQ(testing::read_text(path), saved);
}

TEST_F(ImportClassification, AFrontMatterBrokenDuringTheCallIsLeftAlone)
{
    const auto path = write_import("broken.md", "---\nid: doc_8\n---\n\nBody.\n");
    // The bracket is not closed, so the YAML no longer parses, although the front matter's fences
    // are intact.
    const std::string broken = "---\nid: [doc_8\n---\n\nBody.\n";
    auto slow = cloud_answer(R"({"tone": "dry"})");
    slow.delay = std::chrono::milliseconds(200);
    cloud.script("POST", kCloudRoute, {slow});
    cloud.on_request([&](const fakes::RecordedRequest&) { home.write("workspace/broken.md", broken); });
    testing::LogCapture log;
    // Answers null, as a success does; that the classification was skipped shows in the log and in
    // the unchanged file.
    EXPECT_EQ(ok("classify_imported_document", args_for(path)), json());
    EXPECT_TRUE(log.contains("[Import] Frontmatter no longer parses; classification skipped"));
    EXPECT_EQ(testing::read_text(path), broken);
}

} // namespace
} // namespace ostrel::document_memory
