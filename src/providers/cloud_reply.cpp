/*
 * Turns one HTTP reply of the cloud proxy into a typed result or into a failure sentence.
 * `read_complete_reply` and `read_chat_reply` both begin with `reply_json`, which stops on a bad
 * status or a body that does not parse, and then read the members leniently: a missing or mistyped
 * optional member becomes a default, not an error. The one-shot path keeps just the first text
 * block and fails without one, while the chat path keeps the usable blocks in order. A failure is
 * returned to the caller at once.
 */
#include "providers/cloud_reply.hpp"

#include <limits>

#include "net/http_status.hpp"
#include "util/json/json_parse.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"

namespace ostrel::providers {

namespace {

using nlohmann::ordered_json;

// Both limits count characters, not bytes, and apply to log lines only: the error returned to the
// caller carries the full text.
constexpr std::size_t kErrorBodyLogChars = 500;
constexpr std::size_t kPreviewChars = 300;

std::shared_ptr<spdlog::logger> logger() { return log::get("ostrel_lib::providers::cloud_proxy"); }

// A non-negative JSON integer, saturated to 32 bits; none for anything else.
std::optional<std::uint32_t> token_count(const ordered_json& value)
{
    constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
    // The JSON parser stores a non-negative integer as unsigned, so counts from a parsed reply are
    // taken here; 5,000,000,000 becomes 4,294,967,295 instead of wrapping.
    if (value.is_number_unsigned())
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(value.get<std::uint64_t>(), kMax));
    // For integers held in signed form. The sign is tested before the cast, because -1 cast to 32
    // bits would read as 4,294,967,295. A float such as 12.0 falls through to none.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint32_t>(std::min<std::int64_t>(value.get<std::int64_t>(), kMax));
    return std::nullopt;
}

// Absent, null and wrongly typed members all give none, and so does a value that is not an object,
// so callers may pass any parsed reply or array element without testing it first.
std::optional<std::string> string_member(const ordered_json& object, std::string_view key)
{
    if (!object.is_object())
        return std::nullopt;
    auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// A cache count appears only when the reply had one, so "input=12 output=0 cache_read=900" tells
// an absent creation count from a zero one.
std::string usage_for_log(const std::optional<Usage>& usage)
{
    if (!usage)
        return "none";
    std::string text = str_cat("input=", usage->input_tokens, " output=", usage->output_tokens);
    if (usage->cache_creation_input_tokens)
        text += str_cat(" cache_creation=", *usage->cache_creation_input_tokens);
    if (usage->cache_read_input_tokens)
        text += str_cat(" cache_read=", *usage->cache_read_input_tokens);
    return text;
}

// Shows the member as received, including a form that `reply_usage` would discard. The replacing
// error handler keeps a log line from throwing over text that is not UTF-8.
std::string usage_value_for_log(const ordered_json& reply)
{
    auto found = reply.is_object() ? reply.find("usage") : reply.end();
    if (!reply.is_object() || found == reply.end())
        return "null";
    return found->dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Replies outside 200-299 (logged and worded), and 2xx bodies that are not JSON.
Result<ordered_json> reply_json(const net::HttpResponse& reply, std::string_view operation)
{
    if (reply.status < 200 || reply.status > 299) {
        logger()->warn("[Cloud] {}() error status={} body={}", operation, net::status_text(reply.status),
                       first_characters(reply.body, kErrorBodyLogChars));
        return fail(cloud_error_message(reply.status, reply.body));
    }
    auto parsed = json::parse_strict_ordered(reply.body, json::DuplicateKeys::LastWins);
    if (!parsed)
        return fail("The reply of the cloud service is not valid JSON: ", parsed.error().message());
    return std::move(*parsed);
}

std::string reply_model(const ordered_json& reply) { return string_member(reply, "model").value_or("unknown"); }

} // namespace

std::string optional_text_for_log(const std::optional<std::string>& text)
{
    return text ? str_cat("some(\"", *text, "\")") : std::string("none");
}

// Advances by whole decoded characters, so a cut never splits one: for "aéb" and a count of 2,
// `end` goes 0, 1, 3 and three bytes are kept. A text shorter than `count` is returned whole.
std::string first_characters(std::string_view text, std::size_t count)
{
    std::size_t end = 0;
    for (std::size_t taken = 0; taken < count && end < text.size(); ++taken)
        end += utf8::decode_at(text, end).length;
    return utf8::to_valid_lossy(text.substr(0, end));
}

// With status 503, {"code":"BUSY","error":"Try later"} gives "[BUSY] Try later (HTTP 503 Service
// Unavailable)". JSON that is not an object, such as [1], has neither member and gives "[UNKNOWN]
// [1] (HTTP 503 Service Unavailable)".
std::string cloud_error_message(int status, std::string_view body)
{
    const std::string status_text = net::status_text(status);
    auto parsed = json::parse_strict_ordered(body, json::DuplicateKeys::LastWins);
    if (!parsed)
        return str_cat("Cloud API error (", status_text, "): ", body);
    const auto code = string_member(*parsed, "code").value_or("UNKNOWN");
    const auto error = string_member(*parsed, "error").value_or(std::string(body));
    return str_cat("[", code, "] ", error, " (HTTP ", status_text, ")");
}

// An empty "usage" object still gives a value, with zero input and output and no cache counts;
// that differs from none, which means the reply held no such object.
std::optional<Usage> reply_usage(const ordered_json& reply)
{
    auto found = reply.is_object() ? reply.find("usage") : reply.end();
    if (!reply.is_object() || found == reply.end() || !found->is_object())
        return std::nullopt;
    const ordered_json& usage = *found;
    auto count = [&](std::string_view key) -> std::optional<std::uint32_t> {
        auto member = usage.find(key);
        return member == usage.end() ? std::nullopt : token_count(*member);
    };
    Usage out;
    out.input_tokens = count("input_tokens").value_or(0);
    out.output_tokens = count("output_tokens").value_or(0);
    out.cache_creation_input_tokens = count("cache_creation_input_tokens");
    out.cache_read_input_tokens = count("cache_read_input_tokens");
    return out;
}

std::vector<ContentBlock> parse_reply_blocks(const ordered_json& content)
{
    std::vector<ContentBlock> blocks;
    for (const auto& block : content) {
        // An element that is not an object, or whose "type" is not a string, yields none here and
        // is skipped, so one odd element does not lose the rest of the answer.
        const auto type = string_member(block, "type");
        if (!type)
            continue;
        if (*type == "text") {
            if (auto text = string_member(block, "text"))
                blocks.push_back(TextBlock{std::move(*text)});
        } else if (*type == "tool_use") {
            auto id = string_member(block, "id");
            auto name = string_member(block, "name");
            if (id && name) {
                auto input = block.find("input");
                blocks.push_back(ToolUseBlock{std::move(*id), std::move(*name), input == block.end() ? ordered_json() : *input});
            }
        } else if (*type == "thinking") {
            // Kept even when its text or signature is missing. The signature must survive, since
            // `build_chat_body` sends a thinking block back only when it has one.
            blocks.push_back(ThinkingBlock{string_member(block, "thinking").value_or(""), string_member(block, "signature")});
        } else if (*type == "redacted_thinking") {
            if (auto data = string_member(block, "data"))
                blocks.push_back(RedactedThinkingBlock{std::move(*data)});
        }
    }
    return blocks;
}

Result<CompletionResponse> read_complete_reply(const net::HttpResponse& http)
{
    auto reply = OSTREL_TRY(reply_json(http, "complete"));
    auto stop_reason = string_member(reply, "stop_reason");
    // Tested before the content, so that a refusal gets its own message even when the reply also
    // lacks text. An absent stop reason compares unequal to any string.
    if (stop_reason == "refusal") {
        logger()->warn("[Cloud] complete() declined by the provider (stop_reason refusal) usage={}", usage_value_for_log(reply));
        return fail("The cloud model declined to answer this request. Try rephrasing it, or use the local model.");
    }
    auto content = reply.is_object() ? reply.find("content") : reply.end();
    if (!reply.is_object() || content == reply.end() || !content->is_array())
        return fail("Invalid response: missing content array");

    // Optional, so that a first text block holding "" counts as an answer; only a reply with no
    // text block at all fails below.
    std::optional<std::string> text;
    for (const auto& block : *content) {
        if (string_member(block, "type") == "text") {
            if (auto found = string_member(block, "text")) {
                text = std::move(found);
                break;
            }
        }
    }
    if (!text) {
        logger()->warn("[Cloud] complete() no text block stop_reason={} usage={}", optional_text_for_log(stop_reason),
                       usage_value_for_log(reply));
        // Both stop reasons mean that the model ran out of room, perhaps while still thinking, so
        // the user is told about the limit rather than about a missing block.
        if (stop_reason == "max_tokens" || stop_reason == "model_context_window_exceeded")
            return fail("The answer was cut off at the output limit before any text");
        return fail("No text content in response");
    }

    CompletionResponse response;
    response.usage = reply_usage(reply);
    response.model = reply_model(reply);
    // From here on the local optionals are moved from, so the log lines must read `response`
    // instead.
    response.stop_reason = std::move(stop_reason);
    response.content = std::move(*text);
    logger()->info("[Cloud] complete() ok model={} content_len={} stop_reason={} usage={}", response.model,
                   response.content.size(), optional_text_for_log(response.stop_reason), usage_for_log(response.usage));
    if (logger()->should_log(spdlog::level::debug))
        logger()->debug("[Cloud] complete() response preview: {}", first_characters(response.content, kPreviewChars));
    return response;
}

// Unlike the one-shot path, a refusal is no failure here: the stop reason is handed on and the
// caller has to look at it.
Result<LLMChatResponse> read_chat_reply(const net::HttpResponse& http)
{
    auto reply = OSTREL_TRY(reply_json(http, "chat"));
    auto content = reply.is_object() ? reply.find("content") : reply.end();
    if (!reply.is_object() || content == reply.end() || !content->is_array())
        return fail("Missing content in response");

    LLMChatResponse response;
    response.content = parse_reply_blocks(*content);
    response.usage = reply_usage(reply);
    response.stop_reason = string_member(reply, "stop_reason");
    response.model = reply_model(reply);
    logger()->info("[Cloud] chat() ok model={} blocks={} stop_reason={} usage={}", response.model, response.content.size(),
                   optional_text_for_log(response.stop_reason), usage_for_log(response.usage));
    return response;
}

} // namespace ostrel::providers
