/*
 * Works out how many tokens of context the chat server gets. `effective_context_window` first asks
 * for the running server's value; failing that, it chooses an installed model, gets its maximum
 * from `clamp_to_catalogue_context` and passes that with the stored setting to
 * `tune_context_window`. A maximum of 0 means unknown along this path and is replaced by a fixed
 * ceiling at the end.
 */
#include "engine/tuning.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "engine/chat_engine_settings.hpp"
#include "util/log.hpp"

namespace ostrel::engine {

namespace {

auto tuning_logger() { return log::get("ostrel_lib::engine::tuning"); }
auto server_logger() { return log::get("ostrel_lib::engine::llama_server"); }

std::optional<std::uint32_t> parse_manual(std::string_view text)
{
    // `std::from_chars` does not accept a plus sign, so one is removed here. "++5" and "-5" then
    // fail the digit test.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still overflow: 4294967296 is out of range and gives no value.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::uint32_t tune_context_window(std::string_view setting, std::optional<std::uint32_t> maximum,
                                  std::optional<float> param_billions)
{
    if (maximum == 0U)
        maximum.reset(); // unknown
    std::uint32_t ceiling = maximum.value_or(kContextCeilingWithoutMaximum);

    if (setting == "auto") {
        std::uint32_t target = 16384;
        // The limits are exclusive: exactly 35 billion stays at 16384. A model of 40 billion gets
        // 32768, but only 8192 if that is its maximum.
        if (param_billions && *param_billions > 70.0F)
            target = 49152;
        else if (param_billions && *param_billions > 35.0F)
            target = 32768;
        return std::min(target, ceiling);
    }

    std::uint32_t requested = parse_manual(setting).value_or(kManualContextFallback);
    // A model smaller than the floor runs at its own maximum.
    std::uint32_t floor = std::min(kContextFloor, ceiling);
    // `std::clamp` needs a lower bound no greater than the upper one, which the lowered floor
    // guarantees. With a maximum of 32768, "1000" becomes 4096; with a maximum of 2048, every
    // request becomes 2048.
    std::uint32_t result = std::clamp(requested, floor, ceiling);
    if (result != requested)
        tuning_logger()->warn("[llama] Manual context_window={} clamped to {} (floor={}, ceiling={})", requested, result,
                              kContextFloor, ceiling);
    return result;
}

std::uint32_t clamp_to_catalogue_context(const InstalledModel& model, const models::GgufHeaderInfo* header)
{
    std::uint32_t maximum = model.metadata.context_length;
    const auto& id = model.metadata.id;
    if (!header) {
        server_logger()->debug("[chat-engine] no readable GGUF header for '{}' — using catalogue context_length {}", id,
                               maximum);
        return maximum;
    }
    auto trained = header->context_length;
    // A header value that is absent, zero or too large for 32 bits is ignored, so the cast below
    // cannot cut it.
    if (!trained || *trained == 0 || *trained > UINT32_MAX)
        return maximum;
    auto header_value = static_cast<std::uint32_t>(*trained);
    if (maximum == 0)
        return header_value; // the metadata does not know; the file does
    if (header_value < maximum) {
        server_logger()->warn("[chat-engine] '{}' catalogue context_length {} exceeds GGUF n_ctx_train {} — clamping model "
                              "max to {}",
                              id, maximum, header_value, header_value);
        return header_value;
    }
    return maximum;
}

std::optional<std::uint32_t> effective_context_window(ChatEngineHandle& handle, Database& database)
{
    // The running server keeps the context it was started with, so its value goes before a setting
    // stored since.
    if (auto running = handle.running_context_size())
        return running;
    auto installed = handle.installed_chat_models();
    if (!installed || installed->empty())
        return std::nullopt;

    // The returned pointer refers to an element of `installed`, which must stay alive and
    // unchanged while `chosen` is used.
    auto find = [&](std::string_view id) -> const InstalledModel* {
        for (const auto& model : *installed)
            if (model.metadata.id == id)
                return &model;
        return nullptr;
    };
    const InstalledModel* chosen = nullptr;
    if (auto preferred = read_local_chat_model(database))
        chosen = find(*preferred);
    // The catalogue's default counts only if it is installed. Otherwise the first installed model
    // is taken, which exists because an empty list has returned above.
    if (!chosen)
        if (const auto* fallback = models::catalogue_default_chat_model(models::builtin_catalogue()))
            chosen = find(fallback->id);
    if (!chosen)
        chosen = &installed->front();

    // An unreadable header is no error here: the null pointer leaves the metadata's maximum in
    // force.
    auto header = models::read_gguf_header(chosen->gguf_path);
    auto maximum = clamp_to_catalogue_context(*chosen, header ? &*header : nullptr);
    return tune_context_window(read_context_window_setting(database), maximum, chosen->metadata.param_billions);
}

} // namespace ostrel::engine
