/*
 * Sends completion and chat requests to one cloud endpoint and refuses embeddings. The factory
 * checks the token and creates the HTTP client before a proxy exists. Each call then builds a body
 * from its request, passes it through the shared post step, which adds the address and the token,
 * and gives the reply to the reader for its kind.
 */
#include "providers/cloud_proxy.hpp"

#include <algorithm>

#include "providers/cloud_reply.hpp"
#include "providers/cloud_request_body.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"

namespace ostrel::providers {

namespace {

std::shared_ptr<spdlog::logger> logger() { return log::get("ostrel_lib::providers::cloud_proxy"); }

std::size_t system_length(const BaseLLMRequest& options) { return options.system ? options.system->size() : 0; }

} // namespace

Result<std::unique_ptr<CloudProxy>> new_cloud_proxy(std::string base_url, std::string auth_token)
{
    if (auth_token.empty())
        return fail("Cloud mode requires authentication token");
    // Checked here, before the token becomes a header: a line break in it would otherwise start a
    // header of the token's choosing.
    const bool has_control = std::any_of(auth_token.begin(), auth_token.end(), [](char c) {
        // The cast matters where char is signed: byte 0xC3 would be -61, fall below 0x20 and be
        // refused as a control character. As it stands, a line feed (0x0A) and DEL (0x7F) are
        // refused, while a space (0x20) and bytes from 0x80 up pass.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (has_control)
        return fail("The sign-in token holds a control character and cannot be sent. Sign in again.");
    auto client = OSTREL_TRY(net::HttpClient::create({.total_timeout = kCloudTimeout}));
    return std::unique_ptr<CloudProxy>(new CloudProxy(std::move(base_url), std::move(auth_token), std::move(client)));
}

CloudProxy::CloudProxy(std::string base_url, std::string auth_token, net::HttpClient client)
    : m_base_url(std::move(base_url)), m_auth_token(std::move(auth_token)), m_client(std::move(client))
{
}

// Fails only when the send itself fails. The response status is not looked at here, so the reply
// readers receive the response as it came. The body is a view, so callers keep the built text in a
// local until this returns.
Result<net::HttpResponse> CloudProxy::post(std::string_view body, std::stop_token stop) const
{
    net::HttpRequest request;
    request.method = "POST";
    request.url = str_cat(m_base_url, kCloudCompletionPath);
    request.headers = {{"Authorization", str_cat("Bearer ", m_auth_token)}, {"Content-Type", "application/json"}};
    request.body = body;
    auto reply = m_client.send(request, std::move(stop));
    if (!reply)
        return fail(reply.error().error());
    return std::move(*reply);
}

Result<CompletionResponse> CloudProxy::complete(CompletionRequest request, std::stop_token stop)
{
    const auto url = str_cat(m_base_url, kCloudCompletionPath);
    // Logged before the body is built, because building takes the request by move. The line
    // therefore appears even when the build fails.
    logger()->info("[Cloud] complete() POST {} mode={} max_tokens={} messages={} system_len={}", url,
                   optional_text_for_log(request.options.model_mode),
                   request.options.max_tokens.value_or(kCloudDefaultMaxTokens), request.messages.size(),
                   system_length(request.options));
    const auto body = OSTREL_TRY(build_complete_body(std::move(request)));
    auto reply = OSTREL_TRY(post(body, std::move(stop)));
    return read_complete_reply(reply);
}

Result<LLMChatResponse> CloudProxy::chat(LLMChatRequest request, std::stop_token stop)
{
    const auto url = str_cat(m_base_url, kCloudCompletionPath);
    // These figures are taken now because the request is moved into build_chat_body below, while
    // the log line comes after it. Unlike in complete(), a request whose body cannot be built
    // leaves no log line.
    const auto mode = optional_text_for_log(request.options.model_mode);
    const auto max_tokens = request.options.max_tokens.value_or(kCloudDefaultMaxTokens);
    const auto messages = request.messages.size();
    const auto tools = request.tools.size();
    const auto system_len = system_length(request.options);
    const auto body = OSTREL_TRY(build_chat_body(std::move(request)));
    logger()->info("[Cloud] chat() POST {} mode={} max_tokens={} messages={} tools={} system_len={}", url, mode, max_tokens,
                   messages, tools, system_len);
    auto reply = OSTREL_TRY(post(body, std::move(stop)));
    return read_chat_reply(reply);
}

Result<EmbedResult> CloudProxy::embed(EmbeddingRequest request, std::stop_token stop)
{
    (void)request;
    (void)stop;
    // Fails at once without sending anything.
    return fail("Cloud proxy does not support embeddings; embeddings run on the local engine.");
}

} // namespace ostrel::providers
