/*
 * Pins the JSON bodies built from chat and completion requests: golden files hold whole bodies,
 * while smaller tests look at the cache marker, the conversation size, the body limit and badly
 * encoded text. Most requests start as JSON text and pass through a record reader before a body
 * builder sees them, so a mistake in the request text surfaces as an exception and not as a wrong
 * body. The limit and encoding tests build the request in memory instead. Marker, size and limit
 * are linked: the counted size decides whether the marker is added, and the marker lengthens the
 * body.
 */
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "providers/cloud_request_body.hpp"
#include "providers/provider_decode.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::providers {
namespace {

using nlohmann::ordered_json;

// The path leads into the source tree, so an update run rewrites the fixtures themselves and not a
// copy beside the test binary.
std::filesystem::path golden_folder()
{
    return std::filesystem::path(OSTREL_TEST_SOURCE_DIR) / "tests" / "fixtures" / "providers" / "cloud_bodies";
}

// Throws on a bad request because the fatal gtest assertions need a function returning void; gtest
// reports the exception as a failure of the running test.
LLMChatRequest chat_request(const std::string& text)
{
    auto request = parse_record<LLMChatRequest>(text, read_llm_chat_request<ordered_json>);
    if (!request)
        throw std::runtime_error(request.error().message());
    // The explicit move matters: the dereferenced result is not a plain local variable, so
    // returning it without the move would copy the whole request.
    return std::move(*request);
}

CompletionRequest completion_request(const std::string& text)
{
    auto request = parse_record<CompletionRequest>(text, read_completion_request<ordered_json>);
    if (!request)
        throw std::runtime_error(request.error().message());
    return std::move(*request);
}

// The bodies of a handful of requests against their golden files (pretty-printed there; compared
// as the compact text that is posted, keys in order). OSTREL_UPDATE_GOLDEN=1 rewrites the files.
TEST(CloudRequestBody, GoldenBodies)
{
    // Alone longer than the 4,096 bytes from which the cache marker is added, so the replay case
    // below is sure to get one.
    const std::string long_text(4'100, 'w');
    struct Case {
        const char* name;
        // Chooses the road: true reads the text as a chat request, false as a completion request.
        // The two builders take different record types.
        bool chat;
        std::string request;
    };
    const Case cases[] = {
        {"complete_minimal", false,
         R"({"messages":[{"role":"user","content":"Hi","attachments":[{"media_type":"image/png","data":"iVBO"}]},{"role":"assistant","content":"Hello"}],
             "model":"claude-x","temperature":0.2,"response_format":{"type":"json_object"},"workload_kind":"ShortTurn"})"},
        {"complete_options", false,
         R"({"messages":[{"role":"user","content":"Sum up"}],"system":"","model_mode":"fast","reasoning":"high","max_tokens":0})"},
        {"chat_tools_and_system_blocks", true,
         R"({"messages":[{"role":"user","content":[{"type":"text","text":"List files"}]}],"system":"ignored when blocks exist",
             "system_blocks":[{"text":"You are helpful."},{"text":"Cached part","cache_control":{"type":"ephemeral"}}],
             "tools":[{"name":"list_files","description":"Lists files","parameters":{"type":"object","properties":{"dir":{"type":"string"}},"required":["dir"]}}],
             "model_mode":"quality","max_tokens":1000,"temperature":0.7})"},
        {"chat_replay_and_cache_marker", true,
         R"({"current_turn_start":1,"messages":[
             {"role":"user","content":[{"type":"text","text":"Edit the file"}]},
             {"role":"assistant","content":[{"type":"thinking","thinking":"old","signature":"s0"},{"type":"redacted_thinking","data":"r0"},
                {"type":"tool_use","id":"t0","name":"read","input":{"path":"a.md"}}]},
             {"role":"user","content":[{"type":"tool_result","tool_use_id":"t0","content":"shot","image":{"media_type":"image/png","data":"iVBO"},"is_error":false}]},
             {"role":"assistant","content":[{"type":"thinking","thinking":"new","signature":"s1"},{"type":"thinking","thinking":"unsigned"},
                {"type":"redacted_thinking","data":"r1"},{"type":"text","text":")" + long_text + R"("},
                {"type":"tool_use","id":"t1","name":"write","input":{"path":"a.md","text":"x"}}]},
             {"role":"user","content":[{"type":"tool_result","tool_use_id":"t1","content":"ok","is_error":true},{"type":"image","media_type":"image/png","data":"QUJD","width":5,"height":6}]}],
             "system":"Be careful."})"},
        {"chat_empty_system_blocks", true,
         R"({"messages":[{"role":"assistant","content":[]}],"system":"text","system_blocks":[],"reasoning":"low"})"},
    };
    // Only the presence of the variable counts, so setting it to 0 or to nothing also rewrites the
    // files.
    const bool update = std::getenv("OSTREL_UPDATE_GOLDEN") != nullptr;
    for (const auto& c : cases) {
        auto body = c.chat ? build_chat_body(chat_request(c.request)) : build_complete_body(completion_request(c.request));
        ASSERT_TRUE(body) << c.name << ": " << body.error().message();
        const auto path = golden_folder() / (std::string(c.name) + ".json");
        if (update) {
            // The body is written indented for reading. In this mode the loop goes on without
            // comparing, so an update run proves only that every body could be built.
            std::ofstream(path) << ordered_json::parse(*body).dump(2) << "\n";
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        // Parsing and dumping again removes the indentation but keeps the key order, because
        // ordered_json stores members in the order they were read. Moving a key in the builder
        // therefore fails this check.
        EXPECT_EQ(*body, ordered_json::parse(testing::read_text(path)).dump()) << c.name;
    }
}

// Builds a body whose last message has the given content and says where the marker ended up, as
// index and type, for example "1:image", or "none". Two markers would run together as
// "0:text1:image" and match no expected value, so the result also proves there is at most one.
std::string marked_block(const std::string& last_message_content, std::size_t padding)
{
    // The padding sits in an earlier message so that it counts towards the size but is not a
    // candidate for the marker.
    const std::string request = R"({"current_turn_start":0,"messages":[{"role":"user","content":[{"type":"text","text":")" +
                                std::string(padding, 'p') + R"("}]},{"role":"assistant","content":)" + last_message_content + "}]}";
    auto body = build_chat_body(chat_request(request));
    if (!body)
        throw std::runtime_error(body.error().message());
    // Must be a copy: the parsed document is a temporary that is gone at the end of this
    // statement, and a reference into it would dangle.
    auto last = ordered_json::parse(*body)["messages"].back()["content"];
    std::string marked;
    for (std::size_t block_idx = 0; block_idx < last.size(); ++block_idx)
        if (last[block_idx].contains("cache_control")) {
            EXPECT_EQ(last[block_idx]["cache_control"], ordered_json({{"type", "ephemeral"}}));
            marked += std::to_string(block_idx) + ":" + last[block_idx]["type"].get<std::string>();
        }
    return marked.empty() ? "none" : marked;
}

TEST(CloudRequestBody, CacheMarkerPlacement)
{
    const std::string text = R"({"type":"text","text":"t"})";
    const std::string image = R"({"type":"image","media_type":"image/png","data":"i"})";
    const std::string result = R"({"type":"tool_result","tool_use_id":"u","content":"r"})";
    const std::string thinking = R"({"type":"thinking","thinking":"k","signature":"s"})";
    const std::string redacted = R"({"type":"redacted_thinking","data":"d"})";
    // Arrives with a marker of its own. The check in marked_block accepts only the type
    // "ephemeral", so "old" must not reach the body.
    const std::string marked_text = R"({"type":"text","text":"t","cache_control":{"type":"old"}})";
    struct Case {
        std::string content;
        const char* expected;
    };
    // Together the cases give the order of preference: the last text or tool result wins even when
    // an image follows it, an image is taken only when there is neither, and thinking blocks are
    // passed over. With nothing left to mark, there is no marker.
    const Case cases[] = {
        {"[" + text + "," + image + "]", "0:text"},
        {"[" + image + "," + image + "]", "1:image"},
        {"[" + result + "," + text + "]", "1:text"},
        {"[" + text + "," + result + "]", "1:tool_result"},
        {"[" + image + "," + thinking + "]", "0:image"},
        {"[" + thinking + "," + redacted + "]", "none"},
        {"[]", "none"},
        {"[" + marked_text + "]", "0:text"},
    };
    // 5,000 bytes of padding is well past the threshold, so a "none" here comes from the kinds of
    // block and never from the size.
    for (const auto& c : cases)
        EXPECT_EQ(marked_block(c.content, 5000), c.expected) << c.content;

    // The threshold counts every block of the request, those left out of the body too: 4,095
    // bytes get no marker, 4,096 do (one "t" in the last message, the thinking blocks of the
    // first user message never sent).
    EXPECT_EQ(marked_block("[" + text + "]", 4'095), "0:text");
    EXPECT_EQ(marked_block("[" + text + "]", 4'094), "none");
    // The 4,095 bytes of thinking plus the one "t" make exactly 4,096, although the body carries a
    // single byte of text.
    auto with_hidden = chat_request(R"({"messages":[{"role":"user","content":[{"type":"thinking","thinking":")" +
                                    std::string(4'095, 'h') + R"("},{"type":"text","text":"t"}]}]})");
    EXPECT_EQ(conversation_size(with_hidden), 4'096u);
    auto body = ordered_json::parse(*build_chat_body(with_hidden));
    EXPECT_EQ(body["messages"][0]["content"], ordered_json::parse(R"([{"type":"text","text":"t","cache_control":{"type":"ephemeral"}}])"));
}

TEST(CloudRequestBody, ConversationSizeCountsEveryBlockInBytes)
{
    // The ids and the media types are present but add nothing to the sum, and the tool input
    // counts at the length of its compact JSON.
    auto request = chat_request(R"({"messages":[
        {"role":"user","content":[{"type":"text","text":"é"},{"type":"image","media_type":"image/png","data":"abcd"}]},
        {"role":"assistant","content":[{"type":"tool_use","id":"ignored","name":"read","input":{"a":1}},
           {"type":"thinking","thinking":"th"},{"type":"redacted_thinking","data":"rrr"}]},
        {"role":"user","content":[{"type":"tool_result","tool_use_id":"ignored","content":"ok","image":{"media_type":"x","data":"12345"}}]}]})");
    // 2 (é) + 4 + 4 ("read") + 7 ({"a":1}) + 2 + 3 + 2 + 5.
    EXPECT_EQ(conversation_size(request), 29u);
}

TEST(CloudRequestBody, SizeLimitOnTheSerialisedBody)
{
    // A body whose length is the limit plus `extra`: measured once, then padded to the byte.
    auto body_of = [](std::size_t text_bytes) {
        LLMChatRequest request;
        request.messages = {{"user", {ImageBlock{"image/png", std::string(text_bytes, 'A'), std::nullopt, std::nullopt}}}};
        return build_chat_body(std::move(request));
    };
    const auto base = body_of(0);
    ASSERT_TRUE(base);
    // The marker is added only from 4,096 bytes on; measure above that size.
    const auto probe = body_of(10'000);
    ASSERT_TRUE(probe);
    // What surrounds the image data, marker included. A probe below the threshold would miss the
    // marker, and the body meant to hit the limit would come out too long.
    const std::size_t overhead = probe->size() - 10'000;

    // The limit itself is still allowed; the next body, one byte longer, is the first to be
    // refused.
    auto at_limit = body_of(CLOUD_BODY_LIMIT - overhead);
    ASSERT_TRUE(at_limit) << at_limit.error().message();
    EXPECT_EQ(at_limit->size(), CLOUD_BODY_LIMIT);

    auto over = body_of(CLOUD_BODY_LIMIT - overhead + 1);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().message(),
              "Request is too large to send (9 MB, limit 10 MB). Remove some attached images or start a new conversation.");

    // A second size shows that the first figure in the message follows the body and is not fixed
    // text.
    auto far_over = body_of(15 * 1'048'576);
    ASSERT_FALSE(far_over);
    EXPECT_EQ(far_over.error().message(),
              "Request is too large to send (15 MB, limit 10 MB). Remove some attached images or start a new conversation.");
}

TEST(CloudRequestBody, TextThatIsNotUtf8IsAnErrorNotAlteredBytes)
{
    // Filled in by hand so that the bad byte reaches the JSON writer without having to pass a JSON
    // parser first.
    LLMChatRequest request;
    // The byte 0xFF cannot occur in UTF-8. The space after it also ends the escape; directly
    // followed by the b of "byte", the compiler would read one longer hex number.
    request.messages = {{"user", {TextBlock{"bad \xff byte"}}}};
    auto body = build_chat_body(std::move(request));
    ASSERT_FALSE(body);
    EXPECT_TRUE(body.error().message().starts_with("The request could not be written as JSON: ")) << body.error().message();
}

} // namespace
} // namespace ostrel::providers
