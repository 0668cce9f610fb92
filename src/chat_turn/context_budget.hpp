#pragma once

// A chat turn's token account and the estimates it is kept with. Tokens are estimated from byte
// lengths only (no tokenizer): a quarter token per byte, rounded up. Every count is an unsigned
// 32-bit value; sums saturate at the largest one and differences stop at 0, so no estimate wraps
// around however large a request grows.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "providers/llm_provider.hpp"

namespace ostrel::chat_turn {

using providers::ContentBlock;
using providers::LLMChatMessage;

inline constexpr std::uint32_t kCloudContextWindow = 200'000;
inline constexpr std::uint32_t kCloudOutputBudget = 4096;
inline constexpr std::uint32_t kLocalDefaultContextWindow = 8192;
// Tokens kept free besides the answer.
inline constexpr std::uint32_t kReserveMargin = 256;
// The reserve below which history is evicted, and the reserve when nothing is left to evict.
inline constexpr std::uint32_t kSmallestReserve = 512;
inline constexpr std::uint32_t kLargestReserve = 4096;
inline constexpr std::uint32_t kUnsizedImageTokens = 1600;
inline constexpr std::uint32_t kSmallestImageTokens = 64;
inline constexpr std::uint32_t kLargestImageTokens = 3278;

// The turn's token account, created before the first request.
struct ContextBudget {
    std::uint32_t context_window = 0; // tokens the model accepts
    std::uint32_t output_budget = 0;  // planned output tokens, for the loop's own limits
    std::uint32_t used_tokens = 0;    // running estimate of what the request occupies

    // used_tokens + tokens, at most the largest 32-bit value.
    void add_used(std::uint32_t tokens);
    // used_tokens − tokens, at least 0.
    void free_used(std::uint32_t tokens);
};

// The account at the start of a turn whose prompt takes `prompt_tokens`: for the cloud a window of
// 200000 and an output budget of 4096; for the local engine the running server's context (8192
// when it reports none) and an eighth of it below 16384, else 2048.
ContextBudget initial_context_budget(bool is_cloud, std::optional<std::uint32_t> running_context,
                                     std::uint32_t prompt_tokens);

// a + b, at most the largest 32-bit value.
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b);
// a − b, at least 0.
std::uint32_t saturating_sub(std::uint32_t a, std::uint32_t b);

// ceil(bytes / 4) of the text.
std::uint32_t estimate_text_tokens(std::string_view text);

// Known width and height: width × height / 750 within 64 … 3278; otherwise 1600.
std::uint32_t estimate_image_tokens(std::optional<std::uint32_t> width, std::optional<std::uint32_t> height);

enum class ThinkingTokens : std::uint8_t { Skipped, Counted };

// The estimate of a list of blocks: texts; a tool use's name and compact input; a tool result's
// content and image; thinking texts only when counted; images. Ids and signatures do not count.
std::uint32_t estimate_block_tokens(std::span<const ContentBlock> blocks, ThinkingTokens thinking);

// Tokens left for the answer: the window less the used tokens less the 256-token margin, at least 0.
std::uint32_t output_headroom(const ContextBudget& budget);

} // namespace ostrel::chat_turn
