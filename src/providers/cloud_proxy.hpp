#pragma once

// `CloudProxy`: the provider that sends a model request to the maker's cloud proxy, which
// forwards it to the hosted models on behalf of the signed-in user. Every call is one POST of
// JSON to <base_url>/api/llm/completion with the user's access token as a bearer token and
// "Content-Type: application/json", nothing else; one whole reply, no streaming, no retry. The
// bodies are cloud_request_body.hpp's, the replies cloud_reply.hpp's.
//
// A proxy is made for one caller and request and holds only its base URL, its token (in memory,
// never logged or stored) and its own HTTP client (120 s for a whole exchange, redirects never
// followed), so nothing is reused from one request to the next. It holds no mutable state: any
// number of calls may run at once. The log lines (target ostrel_lib::providers::cloud_proxy)
// begin "[Cloud] " and never carry the token or a request body.

#include <memory>
#include <string>

#include "net/http_client.hpp"
#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel::providers {

inline constexpr std::string_view kCloudCompletionPath = "/api/llm/completion";
inline constexpr std::chrono::seconds kCloudTimeout{120};

class CloudProxy final : public LLMProvider {
public:
    std::string name() const override { return "cloud"; }
    Result<CompletionResponse> complete(CompletionRequest request, std::stop_token stop) override;
    Result<LLMChatResponse> chat(LLMChatRequest request, std::stop_token stop) override;
    // Always "Cloud proxy does not support embeddings; embeddings run on the local engine.";
    // nothing is sent.
    Result<EmbedResult> embed(EmbeddingRequest request, std::stop_token stop) override;
    std::string default_model() const override { return "cloud"; }

    const std::string& base_url() const { return m_base_url; }

private:
    friend Result<std::unique_ptr<CloudProxy>> new_cloud_proxy(std::string base_url, std::string auth_token);
    CloudProxy(std::string base_url, std::string auth_token, net::HttpClient client);

    Result<net::HttpResponse> post(std::string_view body, std::stop_token stop) const;

    std::string m_base_url;
    std::string m_auth_token;
    net::HttpClient m_client;
};

// A proxy for `base_url` (an origin without a trailing slash) and `auth_token`. Fails, before
// anything is sent, when the token is empty ("Cloud mode requires authentication token"), when it
// holds a control character (CR, LF, NUL, a tab or any other: in a header it could end the line
// and start a header of its own), or when the HTTP client cannot be set up with its time-out and
// without redirects: there is no weaker fallback client.
Result<std::unique_ptr<CloudProxy>> new_cloud_proxy(std::string base_url, std::string auth_token);

} // namespace ostrel::providers
