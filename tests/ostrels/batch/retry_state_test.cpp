// The retry token: its JSON form byte for byte, the decoder's refusals, and the signature.

#include <string>

#include <gtest/gtest.h>

#include "app/json_decode.hpp"
#include "ostrels/batch/retry_state.hpp"
#include "ostrels/batch/retry_token_mac.hpp"
#include "util/json/json_parse.hpp"

namespace ostrel::batch {
namespace {

using Json = nlohmann::ordered_json;

// Different fill values give different keys, which the signature test uses to check a token
// against a key that did not sign it.
RetryTokenKey test_key(std::uint8_t fill)
{
    RetryTokenKey key;
    key.bytes.fill(fill);
    key.usable = true;
    return key;
}

// Sets each optional member except the signature. The values also try the JSON form: quotes that
// need escaping, a two-byte UTF-8 letter, and a kept section with an empty heading path and an
// empty answer.
BatchRetryState full_token()
{
    BatchRetryState token;
    token.ostrel_id = "playbook-check";
    token.content_hash = "0123456789abcdef";
    token.chunk_target = 24000;
    token.shared_head = "Defined terms: \"Buyer\"";
    token.failed = {1};
    token.preserved = {{0, {"Title", "A"}, "answer \xC3\xA9"}, {2, {}, ""}};
    token.token_ratio_permille = 1000;
    token.playbook = PlaybookRetry{"/w/p.playbook.md", "sha256:" + std::string(64, 'a'), 15};
    return token;
}

// Parses with duplicate keys kept, so that the decoder itself meets the second key and can refuse
// it by name. A text that does not parse returns the parser's error before any decoding.
Result<BatchRetryState> decode_text(std::string_view text)
{
    auto value = OSTREL_TRY(json::parse_strict_ordered(text, json::DuplicateKeys::Keep));
    return decode_value<BatchRetryState>(value);
}

TEST(RetryToken, JsonFormRoundTripsByteForByte)
{
    BatchRetryState token = full_token();
    // A filler of 64 letters, not a real signature: this test is about the written form only, and
    // decoding does not verify the signature.
    token.mac = std::string(64, 'f');
    const std::string golden =
        R"({"ostrel_id":"playbook-check","content_hash":"0123456789abcdef","chunk_target":24000,)"
        R"("shared_head":"Defined terms: \"Buyer\"","failed":[1],)"
        R"("preserved":[{"index":0,"heading_path":["Title","A"],"raw":"answer é"},{"index":2,"heading_path":[],"raw":""}],)"
        R"("token_ratio_permille":1000,"playbook":{"path":"/w/p.playbook.md","hash":"sha256:)" +
        std::string(64, 'a') + R"(","group_size":15},"mac":")" + std::string(64, 'f') + R"("})";
    // Checked in three steps: the token writes the golden text, the golden text reads back as an
    // equal token, and that token writes the same text again. Member order counts, because the
    // texts are compared as strings.
    EXPECT_EQ(to_json(token).dump(), golden);
    auto decoded = decode_text(golden);
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(*decoded, token);
    EXPECT_EQ(to_json(*decoded).dump(), golden);

    // Without shared head, ratio and playbook those members are left out, the rest in order.
    BatchRetryState bare;
    bare.ostrel_id = "summarize";
    bare.content_hash = "0123456789abcdef";
    bare.chunk_target = 2048;
    // The signature is left out as well while it is unset. The empty lists are still written as
    // [], which the decoder needs, since it refuses a token without failed.
    EXPECT_EQ(to_json(bare).dump(),
              R"({"ostrel_id":"summarize","content_hash":"0123456789abcdef","chunk_target":2048,"failed":[],"preserved":[]})");
}

// The members come in another order than the encoder writes them, with an unknown context among
// them. Each optional member is given as null and must end up unset, just as if it were missing.
TEST(RetryToken, DecoderTakesAnyOrderIgnoresOtherMembersAndReadsNullAsAbsent)
{
    auto decoded = decode_text(
        R"({"context":{"documentPath":"x"},"preserved":[],"failed":[0],"chunk_target":5,"content_hash":"h",)"
        R"("ostrel_id":"s","shared_head":null,"token_ratio_permille":null,"playbook":null,"mac":null})");
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(decoded->failed, std::vector<std::uint32_t>{0});
    EXPECT_FALSE(decoded->shared_head);
    EXPECT_FALSE(decoded->token_ratio_permille);
    EXPECT_FALSE(decoded->playbook);
    EXPECT_FALSE(decoded->mac);
}

// Pins the exact message of each refusal. Several texts have more than one fault: {"ostrel_id":5}
// also lacks the other required members, but the wrong type is reported because it is met before
// the check for missing ones.
TEST(RetryToken, DecoderRefusals)
{
    // Ends with a comma, so whatever is added to it must begin with another member.
    const std::string head = R"("ostrel_id":"s","content_hash":"h","chunk_target":5,)";
    // The u32 rows sit at the edges: -1 is below the range and 4294967296 is one above the largest
    // u32, both an invalid value, while 1.5 is an invalid type. The group size is read as u64 but
    // refuses a negative number in the same way.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"ostrel_id":"s","content_hash":"h","chunk_target":5,"preserved":[]})", "missing field `failed`"},
        {"{" + head + R"("failed":[],"failed":[1],"preserved":[]})", "duplicate field `failed`"},
        {R"({"ostrel_id":5})", "invalid type: integer `5`, expected a string"},
        {R"({"ostrel_id":"s","content_hash":"h","chunk_target":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"ostrel_id":"s","content_hash":"h","chunk_target":1.5})",
         "invalid type: floating point `1.5`, expected u32"},
        {R"({"ostrel_id":"s","content_hash":"h","chunk_target":4294967296})",
         "invalid value: integer `4294967296`, expected u32"},
        {"{" + head + R"("failed":[1,"2"]})", "invalid type: string \"2\", expected u32"},
        {"{" + head + R"("failed":{}})", "invalid type: map, expected a sequence"},
        {"{" + head + R"("failed":[],"preserved":[{"index":0,"heading_path":[]}]})", "missing field `raw`"},
        {"{" + head + R"("failed":[],"preserved":[],"token_ratio_permille":"1000"})",
         "invalid type: string \"1000\", expected u32"},
        {"{" + head + R"("failed":[],"preserved":[],"playbook":{"path":"p","hash":"h","group_size":-3}})",
         "invalid value: integer `-3`, expected u64"},
        {"{" + head + R"("failed":[],"preserved":[],"playbook":{"path":"p","hash":"h"}})",
         "missing field `group_size`"},
        {R"("token")", "invalid type: string \"token\", expected struct BatchRetryState"},
    };
    for (const auto& [text, message] : cases) {
        auto decoded = decode_text(text);
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.error().message(), message) << text;
    }
}

// Signs a full token, then checks that the signature survives the trip through JSON and fails
// after a change to the content, without a signature, with another key and with a key marked
// unusable.
TEST(RetryToken, SignatureCoversEveryMemberTheRunWrote)
{
    const RetryTokenKey key = test_key(7);
    BatchRetryState token = full_token();
    sign_retry_state(token, key);
    ASSERT_TRUE(token.mac);
    EXPECT_EQ(token.mac->size(), 64u);
    EXPECT_TRUE(retry_state_signature_holds(token, key));

    // What the page sends back: the same members, plus its own `context`, verifies.
    Json sent = to_json(token);
    // The decoder ignores this member, so it does not become part of the token and cannot disturb
    // the signature.
    sent["context"] = Json{{"documentPath", "/w/a.md"}};
    auto returned = decode_value<BatchRetryState>(sent);
    ASSERT_TRUE(returned);
    EXPECT_TRUE(retry_state_signature_holds(*returned, key));

    // One changed byte anywhere in the written token breaks it.
    const std::string text = to_json(token).dump();
    // Each offset lands inside a value, so the changed text still parses. The last one skips the
    // ten letters of group_size, the closing quote and the colon, and hits the first digit of 15,
    // which becomes 25; 24000 becomes 21000.
    for (std::size_t target : {text.find("answer") + 1, text.find("24000") + 1, text.find("Buyer"),
                               text.find("group_size") + 12}) {
        std::string changed = text;
        // Writes a 1, or a 2 where a 1 already stands, so that the byte really changes. A digit
        // fits into the numbers as well as into the strings.
        changed[target] = changed[target] == '1' ? '2' : '1';
        auto decoded = decode_text(changed);
        ASSERT_TRUE(decoded) << changed;
        EXPECT_FALSE(retry_state_signature_holds(*decoded, key)) << changed;
    }

    BatchRetryState unsigned_token = full_token();
    EXPECT_FALSE(retry_state_signature_holds(unsigned_token, key));
    EXPECT_FALSE(retry_state_signature_holds(token, test_key(8)));
    // A copy with the same bytes, so the flag alone must be what makes the check fail.
    RetryTokenKey unusable = key;
    unusable.usable = false;
    EXPECT_FALSE(retry_state_signature_holds(token, unusable));
}

} // namespace
} // namespace ostrel::batch
