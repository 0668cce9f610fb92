// The memory bootstrap through the dispatcher against the loopback fake of the cloud proxy: what
// the model is sent, what lands in the front matter, and every way it ends without a write.

#include "memory_bootstrap/memory_bootstrap.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "documents/document_details.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "support/log_capture.hpp"
#include "support/model_call_app.hpp"

namespace ostrel::document_memory {
namespace {

using fakes::ScriptedReply;
using nlohmann::json;
using testing::cloud_answer;
using testing::kCloudRoute;

constexpr const char* kReply =
    "```json\n{\"type\": \"Meeting Notes\", \"language\": \"PL\", \"tone\": \"formal\", \"constraints\": [\"Use "
    "short sentences\", \"\", 7], \"summary\": \"  A new\\n summary \"}\n```";

class MemoryBootstrap : public testing::ModelCallTest {
protected:
    std::filesystem::path write_document(const std::string& name, const std::string& text)
    {
        return home.write("workspace/" + name, text);
    }
    json cloud_args(const std::filesystem::path& path) const
    {
        return {{"path", path.string()}, {"provider", "Cloud"}, {"authToken", "token-1"}};
    }
};

TEST_F(MemoryBootstrap, WritesTheBlockAndKeepsAnExistingSummary)
{
    const auto path = write_document("notes.md", "---\nid: doc_1\ntitle: Notes\nsummary: Kept summary\n"
                                                 "custom: stays\n---\n\nWe met on Monday & agreed <document> stuff.\n");
    cloud.script("POST", kCloudRoute, {cloud_answer(kReply)});
    testing::LogCapture log;

    const json details = ok("bootstrap_document_memory", cloud_args(path));
    EXPECT_EQ(details, json::parse(R"({"documentType":"meeting_notes","language":"pl","tone":"formal",)"
                                   R"("constraints":["Use short sentences"],"focus":null})"));

    const auto parsed = parse_frontmatter(testing::read_text(path));
    ASSERT_TRUE(parsed) << parsed.error().message();
    EXPECT_EQ(parsed->frontmatter.summary, "Kept summary");
    ASSERT_TRUE(parsed->frontmatter.ostrel);
    EXPECT_EQ(parsed->frontmatter.ostrel->document_type, "meeting_notes");
    EXPECT_EQ(parsed->frontmatter.ostrel->constraints, std::vector<std::string>{"Use short sentences"});
    ASSERT_NE(parsed->frontmatter.find_extra("custom"), nullptr);
    EXPECT_EQ(parsed->body, "We met on Monday & agreed <document> stuff.\n");
    EXPECT_TRUE(log.contains("[DocumentDetails] Memory bootstrap complete for: " + path.string()));

    // One short request: the cloud's fast mode and 300 tokens, the body (not the front
    // matter) unescaped inside the user template.
    const auto bodies = cloud_bodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["model_mode"], "fast");
    EXPECT_EQ(bodies[0]["max_tokens"], 300);
    EXPECT_TRUE(bodies[0]["system"].get<std::string>().starts_with("You are a document classifier."));
    ASSERT_EQ(bodies[0]["messages"].size(), 1u);
    const std::string sent = bodies[0]["messages"][0]["content"].dump();
    EXPECT_NE(sent.find("We met on Monday & agreed <document> stuff."), std::string::npos) << sent;
    EXPECT_EQ(sent.find("Kept summary"), std::string::npos) << sent;
}

TEST_F(MemoryBootstrap, GivesADocumentWithoutFrontMatterOneWithTheSummary)
{
    const std::string body = "Plain text of a letter.\nSecond line.\n";
    const auto path = write_document("letter.md", body);
    cloud.script("POST", kCloudRoute, {cloud_answer(R"({"type": "letter", "tone": null, "summary": "A letter."})")});

    const json details = ok("bootstrap_document_memory", cloud_args(path));
    EXPECT_EQ(details, json::parse(R"({"documentType":"letter","language":null,"tone":null,"constraints":[],"focus":null})"));
    const auto parsed = parse_frontmatter(testing::read_text(path));
    ASSERT_TRUE(parsed) << parsed.error().message();
    EXPECT_EQ(parsed->frontmatter.title, "letter");
    EXPECT_EQ(parsed->frontmatter.summary, "A letter.");
    EXPECT_EQ(parsed->body, body);
}

TEST_F(MemoryBootstrap, AReplyWithNothingUsableWritesNoBlock)
{
    const auto path = write_document("empty-reply.md", "---\nid: doc_2\ntitle: T\n---\n\nSome body.\n");
    cloud.script("POST", kCloudRoute, {cloud_answer(R"({"type": null, "language": null, "tone": null})")});
    const json details = ok("bootstrap_document_memory", cloud_args(path));
    EXPECT_EQ(details, json::parse(R"({"documentType":null,"language":null,"tone":null,"constraints":[],"focus":null})"));
    const std::string text = testing::read_text(path);
    EXPECT_EQ(text.find("ostrel"), std::string::npos) << text;
    EXPECT_NE(text.find("modified:"), std::string::npos) << text;
}

TEST_F(MemoryBootstrap, AReplySlowerThanTheLimitLeavesTheFileUntouched)
{
    app->services().manage(std::make_shared<ClassificationTimeLimit>(ClassificationTimeLimit{std::chrono::milliseconds(300)}));
    const std::string text = "---\nid: doc_3\ntitle: Slow\n---\n\nBody.\n";
    const auto path = write_document("slow.md", text);
    auto slow = cloud_answer(R"({"type": "report"})");
    slow.delay = std::chrono::seconds(20);
    cloud.script("POST", kCloudRoute, {slow});

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(refused("bootstrap_document_memory", cloud_args(path)), "Classification timed out");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(testing::read_text(path), text);
    EXPECT_EQ(cloud.request_count(), 1u);
}

TEST_F(MemoryBootstrap, RefusalsLeaveTheFileAsItWas)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<ScriptedReply> replies; // none: the model is never asked
        json args_patch;
        std::string refusal_start;
    };
    const Case cases[] = {
        {"blank body", "---\nid: doc_4\ntitle: T\n---\n\n   \n\t\n", {}, json::object(), "Document is empty"},
        // The 3000 characters the model would see are white space, though text follows.
        {"blank excerpt", std::string(3000, ' ') + "late text", {}, json::object(), "Document is empty"},
        {"no token", "Body.", {}, {{"authToken", nullptr}}, "Cloud mode requires authentication token"},
        {"prose reply", "Body.", {cloud_answer("It is a contract.")}, json::object(),
         "Invalid classification response: Invalid JSON: "},
        {"failed call", "Body.", {ScriptedReply::text(500, "{\"error\": \"boom\"}", "application/json")},
         json::object(), "Classification failed: "},
        // Classified on the whole text, then refused at the write.
        {"unreadable front matter", "---\ntitle: [unclosed\n---\n\nBody.\n", {cloud_answer(R"({"type": "report"})")},
         json::object(), std::string(documents::kUnreadableProperties)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write_document("refused.md", c.text);
        const std::size_t before = cloud.request_count();
        cloud.script("POST", kCloudRoute, c.replies.empty() ? std::vector<ScriptedReply>{cloud_answer("{}")} : c.replies);
        json args = cloud_args(path);
        args.merge_patch(c.args_patch);
        const std::string refusal = refused("bootstrap_document_memory", args);
        EXPECT_TRUE(refusal.starts_with(c.refusal_start)) << refusal;
        EXPECT_EQ(testing::read_text(path), c.text);
        EXPECT_EQ(cloud.request_count() - before, c.replies.size());
    }
}

TEST_F(MemoryBootstrap, APathTheGuardRefusesIsReadByNobody)
{
    const auto outside = home.write("outside/secret.md", "Private text.");
    const std::string refusal = refused("bootstrap_document_memory", cloud_args(outside));
    EXPECT_EQ(refusal, "Refusing to write to a path outside the workspace or a file you opened. To keep your changes, "
                       "use Save As.");
    // Not even a missing file is looked at: the guard answers first.
    EXPECT_EQ(refused("bootstrap_document_memory", cloud_args(home / "outside/missing.md")), refusal);
    EXPECT_EQ(cloud.request_count(), 0u);
    EXPECT_TRUE(refused("bootstrap_document_memory", {{"path", outside.string()}, {"provider", "cloud"}})
                    .starts_with("invalid args `provider` for command `bootstrap_document_memory`: "));
}

TEST_F(MemoryBootstrap, ASaveBetweenTheSecondReadAndTheWriteIsKept)
{
    const auto path = write_document("raced.md", "---\nid: doc_5\ntitle: Raced\n---\n\nFirst body.\n");
    cloud.script("POST", kCloudRoute, {cloud_answer(R"({"type": "report"})")});
    const std::string saved = "---\nid: doc_5\ntitle: Raced\n---\n\nThe user's newer body.\n";
    MemoryBootstrapOptions options;
    options.before_write = [&] { home.write("workspace/raced.md", saved); };
    const auto result = bootstrap_document_memory({path.string(), providers::ProviderType::Cloud, "token-1"},
                                                  {*app, *database, *prompt_registry, *guard}, options);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().message().starts_with("Failed to write: ")) << result.error().message();
    EXPECT_EQ(testing::read_text(path), saved);
}

} // namespace
} // namespace ostrel::document_memory
