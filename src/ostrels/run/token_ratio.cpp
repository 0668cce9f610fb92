/*
 * Measures how many tokens the local model really needs for a sample, compared with the byte-based
 * estimate. The path is a running chat model, its server's endpoint, a tokenize request with the
 * cut sample, and then the ratio from the count and the bytes sent. The helpers report failures as
 * results; the measuring function turns each into a logged warning and the fallback ratio, so its
 * callers have no error to handle.
 */
#include "ostrels/run/token_ratio.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include <nlohmann/json.hpp>

#include "database/database.hpp"
#include "engine/sidecar.hpp"
#include "ostrels/run/run_sizing.hpp"
#include "providers/local/llama_server_engine.hpp"
#include "providers/local/local_chat_engine.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib::commands::ostrels"); }

constexpr std::chrono::seconds kTokenizeTimeout{20};

// The chat engine with a chat model running: the saved settings applied, then the preferred
// model loaded when installed, else a fallback among the installed ones.
Result<std::shared_ptr<providers::LocalChatEngine>> warm_up(App& app)
{
    auto local = app.services().try_get<providers::LocalChatEngine>();
    if (!local)
        return fail("The local AI engine is not available in this build.");
    // The settings go in before the model is loaded. Without a database the load goes ahead with
    // the engine as it is.
    if (auto db = app.services().try_get<Database>())
        local->apply_engine_settings(*db);
    OSTREL_TRY(providers::resolve_and_load_chat_model(*local, std::nullopt, {}));
    return local;
}

Result<std::uint64_t> count_tokens(const engine::SidecarEndpoint& endpoint, std::string_view sample)
{
    engine::HttpRequest request = engine::sidecar_post(endpoint, "/tokenize");
    request.headers.push_back({"Content-Type", "application/json"});
    // With the default handler, dump throws on invalid UTF-8; here such bytes become replacement
    // characters and the request still goes out.
    request.body = nlohmann::json{{"content", sample}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    request.timeout = kTokenizeTimeout;
    auto reply = engine::send_http(request);
    if (!reply)
        return fail("tokenize request failed");
    return read_tokenize_reply(*reply);
}

} // namespace

Result<std::uint64_t> read_tokenize_reply(const engine::HttpReply& reply)
{
    if (reply.status < 200 || reply.status > 299)
        return fail("tokenize: HTTP ", engine::status_with_reason(reply.status));
    // Exceptions are switched off, so a malformed body comes back as a discarded value.
    const auto body = nlohmann::json::parse(reply.body, nullptr, false);
    if (body.is_discarded())
        return fail("tokenize: bad JSON");
    // The order matters: a constant JSON object must not be indexed with a key it lacks.
    if (!body.is_object() || !body.contains("tokens") || !body["tokens"].is_array())
        return fail("tokenize: no tokens array");
    return body["tokens"].size();
}

std::uint32_t token_ratio_of(std::uint64_t tokens, std::uint64_t sent_bytes)
{
    const std::uint64_t estimate = estimated_tokens(sent_bytes);
    if (estimate == 0)
        return kUnmeasuredTokenRatio;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    // Tokens beyond the 32-bit range already saturate the ratio; capping them keeps the product
    // inside 64 bits.
    const std::uint64_t product = std::min(tokens, kMax) * 1050;
    // Adding estimate - 1 rounds up. With 1333 tokens and an estimate of 1000, 1399650 / 1000
    // becomes 1400.
    const std::uint64_t ratio = (product + estimate - 1) / estimate;
    // With 900 tokens for the same estimate the quotient is 945, which is raised to 1000.
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(ratio, kUnmeasuredTokenRatio, kMax));
}

std::uint32_t measure_token_ratio(App& app, providers::ProviderType provider, std::string_view sample)
{
    // Decided before the warm-up, so no model is loaded for a run that needs no measurement.
    if (provider == providers::ProviderType::Cloud || trim_white_space(sample).empty())
        return kUnmeasuredTokenRatio;

    auto local = warm_up(app);
    if (!local) {
        logger()->warn("[batch] token ratio: local engine unavailable, using fallback: {}", local.error().message());
        return kFallbackTokenRatio;
    }
    auto endpoint = (*local)->chat_server_endpoint();
    if (!endpoint) {
        logger()->warn("[batch] token ratio: no sidecar endpoint after warm-up, using fallback");
        return kFallbackTokenRatio;
    }
    // The count covers only this cut, so the ratio below must use its size too: the full sample's
    // size would make the ratio of a long text too low.
    const std::string_view cut = sample.substr(0, utf8::floor_char_boundary(sample, kTokenRatioSampleLimit));
    auto tokens = count_tokens(engine::SidecarEndpoint{endpoint->base_url, endpoint->api_key}, cut);
    if (!tokens) {
        logger()->warn("[batch] token ratio: tokenize failed, using fallback: {}", tokens.error().message());
        return kFallbackTokenRatio;
    }
    const std::uint32_t ratio = token_ratio_of(*tokens, cut.size());
    logger()->debug("[batch] token ratio {} permille", ratio);
    return ratio;
}

} // namespace ostrel
