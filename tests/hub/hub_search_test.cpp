// hf_search_models through the dispatcher against the fake hub: the address it builds, the
// cursor rule, the next cursor, gating, the failure texts and which token goes along.

#include <gtest/gtest.h>

#include "hub_fixture.hpp"

namespace ostrel::hub {
namespace {

using fakes::ScriptedReply;
using nlohmann::json;

class HubSearchTest : public testing::HubTest {
protected:
    HubSearchTest() { start_commands(); }

    void answer_with(const json& models, std::vector<std::pair<std::string, std::string>> headers = {})
    {
        auto reply = ScriptedReply::json(200, models);
        reply.headers = std::move(headers);
        hub.script("/api/models", {reply});
    }

    std::string last_target() { return hub.requests().back().target; }
};

TEST_F(HubSearchTest, AnswersOnePageWithGatingAndTheNextCursor)
{
    const std::string next = hub.origin() + "/api/models?cursor=eyJ9&limit=30";
    answer_with(json::array({{{"id", "o/a"}, {"downloads", 10}, {"likes", 2}, {"gated", "auto"}, {"pipeline_tag", "text-generation"},
                              {"lastModified", "2025-01-02T03:04:05.000Z"}, {"tags", {"gguf"}}},
                             {{"id", "o/b"}, {"gated", true}},
                             {{"id", "o/c"}, {"gated", "manual"}}}),
                {{"Link", "<" + hub.origin() + "/api/models?p=0>; rel=\"prev\", <" + next + ">; rel=\"next\""}});
    auto answer = call("hf_search_models", {{"query", "llama 3+x/\xC3\xA9~."}});
    ASSERT_TRUE(answer.ok) << answer.refusal();
    EXPECT_EQ(last_target(), "/api/models?filter=gguf&search=llama%203%2Bx%2F%C3%A9~.&sort=downloads&direction=-1&limit=30");
    // (The key order is checked by the program test, whose output keeps it.)
    EXPECT_EQ(answer.sorted(), json::parse(
              R"({"models":[{"id":"o/a","downloads":10,"likes":2,"pipeline_tag":"text-generation","gated":"auto",)"
              R"("last_modified":"2025-01-02T03:04:05.000Z"},)"
              R"({"id":"o/b","downloads":0,"likes":0,"pipeline_tag":null,"gated":"manual","last_modified":null},)"
              R"({"id":"o/c","downloads":0,"likes":0,"pipeline_tag":null,"gated":"manual","last_modified":null}],)"
              R"("next_cursor":")" + next + R"("})"));
    EXPECT_EQ(hub.requests().back().user_agent, "Quorvane/1.6.1");
}

TEST_F(HubSearchTest, SortFallsBackAndACursorIsUsedAsSent)
{
    answer_with(json::array());
    const std::pair<json, std::string> sorts[] = {
        {"likes", "likes"}, {"lastModified", "lastModified"}, {"downloads", "downloads"},
        {"Likes", "downloads"}, {"trending", "downloads"}, {nullptr, "downloads"},
    };
    for (const auto& [sort, sent] : sorts) {
        auto answer = call("hf_search_models", {{"query", ""}, {"sort", sort}});
        ASSERT_TRUE(answer.ok) << answer.refusal();
        EXPECT_EQ(last_target(), "/api/models?filter=gguf&search=&sort=" + sent + "&direction=-1&limit=30") << sort;
        EXPECT_EQ(answer.value.dump(), R"({"models":[],"next_cursor":null})");
    }

    const std::string cursor = hub.origin() + "/api/models?cursor=abc%3D&sort=likes";
    ASSERT_TRUE(call("hf_search_models", {{"query", "ignored"}, {"sort", "lastModified"}, {"cursor", cursor}}).ok);
    EXPECT_EQ(last_target(), "/api/models?cursor=abc%3D&sort=likes");

    // A cursor off the hub is refused and sends nothing.
    hub.clear_requests();
    const std::string port = std::to_string(hub.port());
    for (const std::string& refused : {"http://127.0.0.1:" + port + "/api/models", hub.other_origin() + "/api/models",
                                       std::string("https://evil.test/api/models?x=1")})
        EXPECT_EQ(call("hf_search_models", {{"query", "q"}, {"cursor", refused}}).refusal(),
                  "refusing to fetch a non-https-127.0.0.1 URL: " + refused);
    EXPECT_EQ(call("hf_search_models", {{"query", "q"}, {"cursor", "garbage"}}).refusal(), "invalid HF URL: garbage");
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(HubSearchTest, NextCursorOnlyFromAPlainLinkHeader)
{
    const std::string next = hub.origin() + "/api/models?cursor=z";
    const std::pair<std::string, json> links[] = {
        {"<" + next + ">; rel=\"next\"", next},
        {"<" + next + ">;\trel=\"next\"", next},
        {"<" + next + ">; rel=\"prev\"", nullptr},
        {"<" + next + "\xC3\xA9>; rel=\"next\"", nullptr},
    };
    for (const auto& [link, cursor] : links) {
        answer_with(json::array(), {{"Link", link}});
        auto answer = call("hf_search_models", {{"query", "q"}});
        ASSERT_TRUE(answer.ok) << answer.refusal();
        EXPECT_EQ(answer.value["next_cursor"], cursor) << link;
    }
}

TEST_F(HubSearchTest, TheBodyIsReadByItsCharset)
{
    const std::pair<std::string, std::string> cases[] = {
        {"application/json; charset=ISO-8859-1", "o/caf\xC3\xA9"},
        {"application/json; Charset=\"windows-1252\"", "o/caf\xC3\xA9"},
        {"application/json", "o/caf\xEF\xBF\xBD"},              // UTF-8 by default, the stray byte replaced
        {"application/json; charset=no-such-set", "o/caf\xEF\xBF\xBD"}, // unknown: read as UTF-8
    };
    for (const auto& [content_type, id] : cases) {
        hub.script("/api/models", {ScriptedReply::text(200, "[{\"id\":\"o/caf\xE9\"}]", content_type)});
        auto answer = call("hf_search_models", {{"query", "q"}});
        ASSERT_TRUE(answer.ok) << content_type << ": " << answer.refusal();
        EXPECT_EQ(answer.value["models"][0]["id"], id) << content_type;
    }
}

TEST_F(HubSearchTest, FailureTexts)
{
    const std::pair<ScriptedReply, std::string> cases[] = {
        {ScriptedReply::json(200, {{"models", json::array()}}), "parsing HF search JSON"},
        {ScriptedReply::json(200, json::array({{{"likes", 1}}})), "parsing HF search JSON"},
        {ScriptedReply::json(200, json::array({{{"id", "o/m"}, {"gated", 3}}})), "parsing HF search JSON"},
        {ScriptedReply::text(200, "not json"), "parsing HF search JSON"},
        // A refusal names the search and what the hub answered; a search is never "gated".
        {ScriptedReply::json(429, {}),
         "the model search for \u201cq\u201d failed: too many requests \u2014 add an access token in Settings, or try again "
         "shortly (HTTP 429 Too Many Requests)"},
        {ScriptedReply::text(403, "Container policy allows only some Hugging Face models"),
         "the model search for \u201cq\u201d failed: no access \u2014 an access token in Settings may be needed (HTTP 403 "
         "Forbidden: Container policy allows only some Hugging Face models)"},
        {ScriptedReply::json(500, {}),
         "the model search for \u201cq\u201d failed: the hub is unavailable \u2014 try again later (HTTP 500 Internal Server "
         "Error)"},
    };
    for (const auto& [reply, text] : cases) {
        hub.script("/api/models", {reply});
        EXPECT_EQ(call("hf_search_models", {{"query", "q"}}).refusal(), text);
    }
    EXPECT_EQ(call("hf_search_models", json::object()).refusal(),
              "invalid args `query` for command `hf_search_models`: command hf_search_models missing required key query");
}

TEST_F(HubSearchTest, TheTokenComesFromTheKeychainFirstAndBlankMeansNone)
{
    answer_with(json::array());
    struct Case {
        std::optional<std::string> keychain;
        bool keychain_fails;
        std::optional<std::string> file;
        std::optional<std::string> sent;
    } cases[] = {
        {"kc-token", false, "file-token", "Bearer kc-token"},
        {std::nullopt, false, "file-token", "Bearer file-token"},
        {"ignored", true, "file-token", "Bearer file-token"},
        {" \t\u3000", false, "file-token", std::nullopt}, // a blank keychain value hides the file's
        {std::nullopt, false, "", std::nullopt},
        {std::nullopt, false, std::nullopt, std::nullopt},
        {" padded", false, std::nullopt, "Bearer  padded"}, // sent untrimmed
    };
    for (const auto& c : cases) {
        keychain->values.clear();
        fallback->values.clear();
        if (c.keychain)
            keychain->values["hf_token"] = *c.keychain;
        keychain->failing = c.keychain_fails;
        if (c.file)
            fallback->values["hf_token"] = *c.file;
        ASSERT_TRUE(call("hf_search_models", {{"query", "q"}}).ok);
        EXPECT_EQ(hub.requests().back().authorization, c.sent) << c.keychain.value_or("(none)");
    }

    keychain->failing = false;
    keychain->values["hf_token"] = "line\r\nX-Injected: 1";
    hub.clear_requests();
    EXPECT_EQ(call("hf_search_models", {{"query", "q"}}).refusal(),
              "the Hugging Face access token holds a line break or another control character \u2014 enter it again in Settings");
    EXPECT_TRUE(hub.requests().empty());
}

} // namespace
} // namespace ostrel::hub
