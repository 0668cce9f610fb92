#pragma once

// The local model's token ratio: real tokens per 1000 estimated tokens (4 bytes each), measured
// by asking the running llama-server to tokenize a sample of the text. Sections of local runs are
// sized with it, so a language the model needs many tokens for gets smaller sections. Nothing is
// cached: every call warms the engine up (which may start or switch the chat model) and measures
// again. Blocks its thread for the warm-up and the request: call it from a task of the runtime.

#include <cstdint>
#include <string_view>

#include "engine/sidecar_http.hpp"
#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel {

class App;

inline constexpr std::uint32_t kUnmeasuredTokenRatio = 1000;
inline constexpr std::uint32_t kFallbackTokenRatio = 1700;
// The sample sent is cut at the last character boundary at or below this many bytes.
inline constexpr std::size_t kTokenRatioSampleLimit = 65536;

// 1000 for the cloud and for a blank sample. Otherwise the engine settings are applied, a chat
// model is made to run (the preferred one, else a fallback among the installed ones), and the cut
// sample is POSTed to its server's "/tokenize" with a 20-second time-out. Every failure gives 1700
// with a warning ("[batch] token ratio: ..."). Never fails.
std::uint32_t measure_token_ratio(App& app, providers::ProviderType provider, std::string_view sample);

// The number of tokens in a "/tokenize" reply. Fails with "tokenize: HTTP <status and reason>"
// for a status outside 200-299, "tokenize: bad JSON" and "tokenize: no tokens array".
Result<std::uint64_t> read_tokenize_reply(const engine::HttpReply& reply);

// ceil(tokens x 1050 / estimated tokens of `sent_bytes`), raised to 1000 and capped at
// 4294967295; 1000 when nothing was sent. The 5 % above the plain quotient leaves room for the
// part of the text the sample did not cover.
std::uint32_t token_ratio_of(std::uint64_t tokens, std::uint64_t sent_bytes);

} // namespace ostrel
