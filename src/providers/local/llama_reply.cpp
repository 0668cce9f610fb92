#include "providers/local/llama_reply.hpp"

#include <array>
#include <random>

#include "platform/secure_random.hpp"
#include "providers/local/reply_patterns.hpp"
#include "providers/local/repair_json.hpp"
#include "util/log.hpp"
#include "util/white_space.hpp"

namespace ostrel::providers {

namespace {

using nlohmann::ordered_json;

constexpr std::string_view kThinkOpen = "<think>";
constexpr std::string_view kThinkClose = "</think>";

std::shared_ptr<spdlog::logger> logger() { return log::get("ostrel_lib::providers::llama_server_engine"); }

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// Trims without a second copy of what may be a reply of megabytes.
void trim_in_place(std::string& text)
{
    const auto trimmed = trim_white_space(text);
    const auto start = static_cast<std::size_t>(trimmed.data() - text.data());
    text.erase(start + trimmed.size());
    text.erase(0, start);
}

// reply["choices"][0]["message"], or null when any step is missing.
const ordered_json& reply_message(const ordered_json& reply)
{
    static const ordered_json kNull;
    if (!reply.is_object())
        return kNull;
    const auto choices = reply.find("choices");
    if (choices == reply.end() || !choices->is_array() || choices->empty())
        return kNull;
    const auto& first = (*choices)[0];
    if (!first.is_object())
        return kNull;
    const auto message = first.find("message");
    return message == first.end() ? kNull : *message;
}

const ordered_json* member(const ordered_json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

struct SplitContent {
    std::string visible;
    std::optional<std::string> reasoning;
    std::size_t unopened = 0; // how much of `reasoning`, from its start, stood before a "</think>" never opened
};

// Separates think blocks from the answer: a leading "</think>" without an opening tag (the
// template opened it), every complete block, and an unclosed block; no think tag stays visible.
SplitContent split_think_tags(std::string_view content)
{
    if (content.find(kThinkOpen) == std::string_view::npos && content.find(kThinkClose) == std::string_view::npos)
        return {std::string(content), std::nullopt};

    std::string reasoning;
    std::string visible;
    std::string_view rest = content;
    if (const auto close = rest.find(kThinkClose);
        close != std::string_view::npos && rest.substr(0, close).find(kThinkOpen) == std::string_view::npos) {
        reasoning.append(rest.substr(0, close));
        rest.remove_prefix(close + kThinkClose.size());
    }
    const std::size_t unopened = reasoning.size();

    re2::StringPiece input(rest.data(), rest.size());
    std::size_t consumed = 0;
    std::array<re2::StringPiece, 2> groups;
    const auto& pattern = reply_patterns().think_block;
    while (pattern.Match(input, consumed, input.size(), RE2::UNANCHORED, groups.data(), 2)) {
        const auto start = static_cast<std::size_t>(groups[0].data() - input.data());
        visible.append(rest.substr(consumed, start - consumed));
        reasoning.append(groups[1].data(), groups[1].size());
        consumed = start + groups[0].size();
    }

    // An unclosed block: what follows its "<think>" is reasoning, wherever it opened.
    const auto tail = rest.substr(consumed);
    if (const auto open = tail.find(kThinkOpen); open != std::string_view::npos) {
        visible.append(tail.substr(0, open));
        reasoning.append(tail.substr(open + kThinkOpen.size()));
    } else {
        visible.append(tail);
    }
    // A closing tag left over (models close a block twice, or close one they never opened) is
    // no part of the answer.
    for (auto stray = visible.find(kThinkClose); stray != std::string::npos; stray = visible.find(kThinkClose, stray))
        visible.erase(stray, kThinkClose.size());

    SplitContent split;
    trim_in_place(visible);
    split.visible = std::move(visible);
    if (!is_blank(reasoning)) {
        split.reasoning = std::move(reasoning);
        split.unopened = unopened;
    }
    return split;
}

// The input of one structured tool call from its "arguments".
ordered_json read_arguments(const ordered_json* arguments, const std::string& name)
{
    if (arguments != nullptr && arguments->is_string()) {
        const auto& text = arguments->get_ref<const std::string&>();
        try {
            return ordered_json::parse(text);
        } catch (const ordered_json::exception& error) {
            logger()->warn("[llama] malformed JSON in tool call '{}': {}. Repairing.", name, error.what());
        }
        if (auto repaired = repair_json(text))
            return std::move(*repaired);
        logger()->error("[llama] JSON repair failed for tool '{}': {}", name, text);
        return ordered_json::object();
    }
    if (arguments != nullptr && arguments->is_object())
        return *arguments;
    logger()->warn("[llama] no arguments for tool call '{}'", name);
    return ordered_json::object();
}

std::vector<ParsedToolCall> read_tool_calls(const ordered_json& message)
{
    std::vector<ParsedToolCall> calls;
    const auto* list = member(message, "tool_calls");
    if (list == nullptr || !list->is_array())
        return calls;
    for (const auto& element : *list) {
        const auto* function = member(element, "function");
        const auto* name = function != nullptr ? member(*function, "name") : nullptr;
        if (name == nullptr || !name->is_string())
            continue;
        ParsedToolCall call;
        call.id = new_tool_call_id();
        call.name = name->get<std::string>();
        call.input = read_arguments(member(*function, "arguments"), call.name);
        calls.push_back(std::move(call));
    }
    return calls;
}

// The server's "finish_reason" of the first choice, when it is a text.
std::optional<std::string> finish_reason(const ordered_json& reply)
{
    if (!reply.is_object())
        return std::nullopt;
    const auto choices = reply.find("choices");
    if (choices == reply.end() || !choices->is_array() || choices->empty())
        return std::nullopt;
    const auto* reason = member((*choices)[0], "finish_reason");
    if (reason == nullptr || !reason->is_string())
        return std::nullopt;
    return reason->get<std::string>();
}

// The server says "length" both when the answer reached its token limit and when the context
// filled up; either way the answer was cut, which the callers know as "max_tokens".
bool stopped_at_length(const ordered_json& reply) { return finish_reason(reply) == "length"; }

} // namespace

ParsedReply parse_chat_reply(const ordered_json& reply)
{
    const auto& message = reply_message(reply);
    ParsedReply parsed;

    std::optional<std::string> reasoning_field;
    if (const auto* field = member(message, "reasoning_content"); field != nullptr && field->is_string()) {
        if (!is_blank(field->get_ref<const std::string&>()))
            reasoning_field = field->get<std::string>();
    }

    SplitContent split;
    if (const auto* content = member(message, "content"); content != nullptr && content->is_string())
        split = split_think_tags(content->get_ref<const std::string&>());

    parsed.unopened_reasoning = reasoning_field ? 0 : split.unopened;
    parsed.reasoning = reasoning_field ? std::move(reasoning_field) : std::move(split.reasoning);
    if (!is_blank(split.visible))
        parsed.texts.push_back(std::move(split.visible));
    parsed.tool_calls = read_tool_calls(message);
    return parsed;
}

std::optional<Usage> read_usage(const ordered_json& reply)
{
    const auto* usage = member(reply, "usage");
    if (usage == nullptr)
        return std::nullopt;
    const auto count = [&](std::string_view key) -> std::uint32_t {
        const auto* value = member(*usage, key);
        if (value == nullptr)
            return 0;
        if (value->is_number_unsigned())
            return static_cast<std::uint32_t>(value->get<std::uint64_t>());
        if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
            return static_cast<std::uint32_t>(value->get<std::int64_t>());
        return 0;
    };
    Usage read;
    read.input_tokens = count("prompt_tokens");
    read.output_tokens = count("completion_tokens");
    return read;
}

std::string new_tool_call_id()
{
    std::array<std::uint8_t, 5> bytes{};
    if (!platform::fill_secure_random(bytes)) {
        // The kernel's source does not fail once the system has booted; an id only has to differ
        // from its neighbours in one reply, so the library's generator is good enough here.
        std::random_device device;
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(device());
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (auto byte : bytes) {
        id.push_back(kHex[byte >> 4]);
        id.push_back(kHex[byte & 0x0F]);
    }
    id.resize(9);
    return id;
}

LLMChatResponse assemble_chat_reply(const ordered_json& reply, const std::string& model_id,
                                    std::span<const std::string> tool_names)
{
    auto parsed = parse_chat_reply(reply);
    LLMChatResponse response;
    std::optional<TextToolCall> text_call;
    std::optional<std::string> text;
    if (!parsed.texts.empty()) {
        text = std::move(parsed.texts.front());
        if (parsed.tool_calls.empty()) {
            auto written = find_text_tool_calls(*text, tool_names);
            if (written.first) {
                text_call = std::move(written.first);
                text = std::move(written.visible);
            }
        }
    }
    // A model that writes its calls and then closes a think block it never opened (SmolLM3 does)
    // has written them in its answer all the same: they run, and leave the reasoning. What the
    // think tags of the answer enclose, or the server's reasoning field, stays thought.
    if (!text_call && parsed.tool_calls.empty() && parsed.reasoning && parsed.unopened_reasoning > 0) {
        auto written = find_text_tool_calls(std::string_view(*parsed.reasoning).substr(0, parsed.unopened_reasoning), tool_names);
        if (written.first) {
            text_call = std::move(written.first);
            parsed.reasoning = written.visible + parsed.reasoning->substr(parsed.unopened_reasoning);
        }
    }
    if (parsed.reasoning && !is_blank(*parsed.reasoning))
        response.content.emplace_back(ThinkingBlock{std::move(*parsed.reasoning), std::nullopt});
    if (text && !is_blank(*text))
        response.content.emplace_back(TextBlock{std::move(*text)});
    for (auto& call : parsed.tool_calls)
        response.content.emplace_back(ToolUseBlock{std::move(call.id), std::move(call.name), std::move(call.input)});
    if (text_call) {
        logger()->info("[llama] extracted tool call '{}' from text content", text_call->name);
        response.content.emplace_back(ToolUseBlock{new_tool_call_id(), std::move(text_call->name), std::move(text_call->input)});
    }
    const bool has_tool_use = std::any_of(response.content.begin(), response.content.end(), [](const ContentBlock& block) {
        return std::holds_alternative<ToolUseBlock>(block);
    });
    // A cut answer counts as cut even when it holds a tool call: its arguments may be cut too.
    if (stopped_at_length(reply))
        response.stop_reason = "max_tokens";
    else
        response.stop_reason = has_tool_use ? "tool_use" : "end_turn";
    response.model = model_id;
    response.usage = read_usage(reply);
    return response;
}

CompletionResponse assemble_completion_reply(const ordered_json& reply, const std::string& model_id)
{
    auto parsed = parse_chat_reply(reply);
    CompletionResponse response;
    for (std::size_t text_idx = 0; text_idx < parsed.texts.size(); ++text_idx) {
        if (text_idx > 0)
            response.content += '\n';
        if (text_idx == 0)
            response.content = std::move(parsed.texts[0]);
        else
            response.content += parsed.texts[text_idx];
    }
    if (!parsed.tool_calls.empty())
        logger()->debug("[llama] complete() dropped {} tool call(s) from '{}'", parsed.tool_calls.size(), model_id);
    // A reply that says nothing of how it ended keeps no stop reason.
    if (const auto reason = finish_reason(reply))
        response.stop_reason = *reason == "length" ? "max_tokens" : "end_turn";
    response.model = model_id;
    response.usage = read_usage(reply);
    return response;
}

} // namespace ostrel::providers
