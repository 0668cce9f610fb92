#include "providers/local/llama_request.hpp"

#include <algorithm>
#include <cctype>

#include "engine/sidecar_failure.hpp"
#include "net/child_client.hpp"
#include "providers/grammar/schema_to_grammar.hpp"
#include "providers/openai_conversion.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"
#include "util/text_case.hpp"

namespace ostrel::providers {

namespace {

using nlohmann::ordered_json;

constexpr std::chrono::seconds kConnectTimeout{5};

std::shared_ptr<spdlog::logger> logger() { return log::get("ostrel_lib::providers::llama_server_engine"); }

struct TimeoutParameters {
    float multiplier;
    float cap;
};

TimeoutParameters timeout_parameters(WorkloadKind kind)
{
    switch (kind) {
    case WorkloadKind::ShortTurn: return {1.0F, 300.0F};
    case WorkloadKind::AgentTurn: return {2.0F, 1800.0F};
    case WorkloadKind::BatchTransform: return {3.0F, 1800.0F};
    }
    return {3.0F, 1800.0F};
}

bool asks_for_json_schema(const ordered_json& response_format)
{
    if (!response_format.is_object())
        return false;
    const auto type = response_format.find("type");
    return type != response_format.end() && type->is_string() && type->get_ref<const std::string&>() == "json_schema";
}

const ordered_json* format_schema(const ordered_json& response_format)
{
    if (!asks_for_json_schema(response_format))
        return nullptr;
    const auto inner = response_format.find("json_schema");
    if (inner == response_format.end() || !inner->is_object())
        return nullptr;
    const auto schema = inner->find("schema");
    return schema == inner->end() ? nullptr : &*schema;
}

void disable_thinking(ordered_json& body) { body["chat_template_kwargs"] = {{"enable_thinking", false}}; }

std::string timeout_message(std::uint64_t timeout_secs)
{
    return str_cat("The local model did not respond within ", timeout_secs,
                   "s. It may be too large for your hardware, or the context window is set too high — try a "
                   "smaller model or a lower Context Window in Settings → AI.");
}

} // namespace

std::uint64_t request_timeout_secs(const ServedModel& running, WorkloadKind kind)
{
    const float params = running.active_param_billions.value_or(running.param_billions.value_or(7.0F));
    const auto [multiplier, cap] = timeout_parameters(kind);
    float seconds = static_cast<float>(running.n_ctx) * 0.0009765625F;
    seconds = seconds * 0.125F;
    seconds = seconds * params;
    seconds = seconds * 10.0F;
    seconds = seconds + 60.0F;
    seconds = seconds * multiplier;
    seconds = std::max(90.0F, seconds);
    seconds = std::min(cap, seconds);
    return static_cast<std::uint64_t>(seconds);
}

ordered_json schema_of_response_format(const ordered_json& response_format)
{
    const auto* schema = format_schema(response_format);
    return schema != nullptr ? *schema : ordered_json::object();
}

void apply_request_options(ordered_json& body, const BaseLLMRequest& options)
{
    if (options.max_tokens)
        body["max_tokens"] = *options.max_tokens;
    if (options.temperature)
        body["temperature"] = static_cast<double>(*options.temperature);
    if (!options.response_format) {
        if (options.workload_kind == WorkloadKind::BatchTransform)
            disable_thinking(body);
        return;
    }
    const auto& response_format = *options.response_format;
    std::optional<std::string> grammar;
    if (!asks_for_json_schema(response_format))
        grammar = schema_to_grammar(ordered_json::object());
    else if (const auto* schema = format_schema(response_format))
        grammar = schema_to_grammar(*schema);
    if (grammar)
        body["grammar"] = std::move(*grammar);
    else
        body["json_schema"] = schema_of_response_format(response_format);
    disable_thinking(body);
}

void apply_output_constraint_route(ordered_json& body, const BaseLLMRequest& options,
                                   models::OutputConstraintRoute route)
{
    if (route != models::OutputConstraintRoute::JsonSchema || !options.response_format || !body.is_object() ||
        !body.contains("grammar"))
        return;
    // Rebuilt so that "json_schema" takes the place of "grammar" among the members.
    ordered_json routed = ordered_json::object();
    for (auto& [key, value] : body.items()) {
        if (key == "grammar")
            routed["json_schema"] = schema_of_response_format(*options.response_format);
        else
            routed[key] = std::move(value);
    }
    body = std::move(routed);
}

void strip_output_constraints(ordered_json& body)
{
    for (const char* key : {"grammar", "json_schema", "response_format"})
        body.erase(key);
}

bool is_constraint_rejection(const Error& error)
{
    const auto lower = ascii_lowercase(error.message());
    return lower.find("initialize samplers") != std::string::npos || lower.find("grammar") != std::string::npos ||
           lower.find("failed to parse input") != std::string::npos;
}

ordered_json build_completion_body(const CompletionRequest& request, const ServedModel& running,
                                   models::OutputConstraintRoute route)
{
    ordered_json messages = ordered_json::array();
    if (request.options.system)
        messages.push_back({{"role", "system"}, {"content", *request.options.system}});
    for (const auto& message : request.messages)
        messages.push_back({{"role", message.role}, {"content", message.content}});

    ordered_json body = {{"messages", std::move(messages)}, {"model", running.model_id}, {"stream", false}};
    apply_request_options(body, request.options);
    apply_output_constraint_route(body, request.options, route);
    if (request.options.workload_kind == WorkloadKind::BatchTransform)
        body["cache_prompt"] = false;
    return body;
}

ordered_json build_chat_body(const LLMChatRequest& request, const ServedModel& running,
                             models::OutputConstraintRoute route, std::optional<std::size_t> replay_after)
{
    auto messages = convert_messages_openai(request.messages, request.options.system, true, replay_after.has_value(),
                                            replay_after.value_or(0));
    auto tools = convert_tools_openai(request.tools);
    ordered_json body = {{"messages", std::move(messages)}, {"model", running.model_id}, {"stream", false}};
    if (!tools.empty())
        body["tools"] = std::move(tools);
    apply_request_options(body, request.options);
    apply_output_constraint_route(body, request.options, route);
    return body;
}

Result<ordered_json> post_chat_completion(const ChatServerEndpoint& endpoint, const ordered_json& body,
                                          std::uint64_t timeout_secs, std::stop_token stop)
{
    // The client of our own children: no proxy ever sees the key or the text, and the server's
    // connection is kept for the next request.
    auto client = OSTREL_TRY(net::child_process_client());
    // A text that is not UTF-8 (a document read from disk) is sent with U+FFFD in place of its
    // bad bytes rather than failing the whole request.
    const auto text = body.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    net::HttpRequest request;
    request.method = "POST";
    request.url = str_cat(endpoint.base_url, kChatCompletionsPath);
    request.headers = {{"Authorization", str_cat("Bearer ", endpoint.api_key)}, {"Content-Type", "application/json"}};
    request.body = text;
    request.total_timeout = std::chrono::seconds(timeout_secs);
    request.connect_timeout = kConnectTimeout;

    auto reply = client.send(request, std::move(stop));
    if (!reply) {
        if (reply.error().kind == net::HttpFailureKind::TimedOut)
            return fail(timeout_message(timeout_secs));
        return fail("local engine request failed: ", reply.error().message);
    }
    if (reply->status == 401)
        return fail(engine::key_rejected_error("llama", endpoint.base_url));
    if (reply->status < 200 || reply->status > 299)
        return fail("local engine error ", reply->status_text(), ": ", reply->body);
    try {
        return ordered_json::parse(reply->body);
    } catch (const ordered_json::exception& error) {
        return fail("decoding the local engine's reply: ", error.what());
    }
}

Result<ordered_json> post_with_constraint_fallback(const ChatServerEndpoint& endpoint, ordered_json body,
                                                   std::uint64_t timeout_secs, std::string_view model_id,
                                                   std::stop_token stop)
{
    const bool constrained = body.contains("grammar") || body.contains("json_schema") || body.contains("response_format");
    auto first = post_chat_completion(endpoint, body, timeout_secs, stop);
    if (first || !constrained || !is_constraint_rejection(first.error()))
        return first;
    logger()->warn("[llama] '{}' failed under the requested output constraint (its chat format is likely "
                   "incompatible — e.g. Bielik's peg-native sampler init, gpt-oss Harmony response parse); "
                   "retrying once without grammar. Error: {}",
                   model_id, first.error().message());
    strip_output_constraints(body);
    return post_chat_completion(endpoint, body, timeout_secs, std::move(stop));
}

} // namespace ostrel::providers
