/*
 * Keeps a turn's token account and makes the estimates that feed it. Block estimates are built
 * from the text and image estimates, and sums and differences go through the two saturating
 * helpers, so the headroom for an answer falls to 0 instead of wrapping.
 */
#include "chat_turn/context_budget.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>

namespace ostrel::chat_turn {

namespace {

constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// A tool input that holds invalid UTF-8 is counted with replacement characters rather than
// refused: an estimate never fails.
std::string compact_json(const nlohmann::ordered_json& value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Merges several lambdas into one visitor for std::visit. A block type that no arm accepts fails
// to compile, so a new kind of block cannot go uncounted unnoticed.
template <class... Arms>
struct Overloaded : Arms... {
    using Arms::operator()...;
};
template <class... Arms>
Overloaded(Arms...) -> Overloaded<Arms...>;

} // namespace

void ContextBudget::add_used(std::uint32_t tokens)
{
    used_tokens = saturating_add(used_tokens, tokens);
}

void ContextBudget::free_used(std::uint32_t tokens)
{
    used_tokens = saturating_sub(used_tokens, tokens);
}

ContextBudget initial_context_budget(bool is_cloud, std::optional<std::uint32_t> running_context,
                                     std::uint32_t prompt_tokens)
{
    if (is_cloud)
        return {kCloudContextWindow, kCloudOutputBudget, prompt_tokens};
    const std::uint32_t window = running_context.value_or(kLocalDefaultContextWindow);
    // A window of 8192 plans 1024 output tokens. The two rules meet at 16384, where an eighth is
    // exactly 2048.
    return {window, window < 16384 ? window / 8 : 2048, prompt_tokens};
}

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b)
{
    // Compares against kMax - b because a + b could already have wrapped before it was tested.
    return a > kMax - b ? kMax : a + b;
}

std::uint32_t saturating_sub(std::uint32_t a, std::uint32_t b)
{
    return a > b ? a - b : 0;
}

std::uint32_t estimate_text_tokens(std::string_view text)
{
    const double tokens = std::ceil(static_cast<double>(text.size()) * 0.25);
    return tokens >= static_cast<double>(kMax) ? kMax : static_cast<std::uint32_t>(tokens);
}

std::uint32_t estimate_image_tokens(std::optional<std::uint32_t> width, std::optional<std::uint32_t> height)
{
    if (!width || !height)
        return kUnsizedImageTokens;
    // One factor is widened first; a product of two 32-bit values would otherwise wrap before it
    // is stored.
    const std::uint64_t pixels = static_cast<std::uint64_t>(*width) * *height;
    // A product beyond the 32-bit range counts as the largest 32-bit value.
    const std::uint64_t counted = std::min<std::uint64_t>(pixels, kMax);
    // 1000 × 750 pixels give 1000 tokens; 100 × 100 give 13, which is raised to 64.
    return static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(counted / 750, kSmallestImageTokens, kLargestImageTokens));
}

std::uint32_t estimate_block_tokens(std::span<const ContentBlock> blocks, ThinkingTokens thinking)
{
    std::uint32_t total = 0;
    for (const auto& block : blocks) {
        const std::uint32_t tokens = std::visit(
            Overloaded{
                [](const providers::TextBlock& text) { return estimate_text_tokens(text.text); },
                [](const providers::ToolUseBlock& use) {
                    return saturating_add(estimate_text_tokens(use.name), estimate_text_tokens(compact_json(use.input)));
                },
                [](const providers::ToolResultBlock& result) {
                    // The result's text always counts; an image adds its own estimate, 1600 when
                    // its size is unknown.
                    std::uint32_t tokens = estimate_text_tokens(result.content);
                    if (result.image)
                        tokens = saturating_add(tokens, estimate_image_tokens(result.image->width, result.image->height));
                    return tokens;
                },
                [thinking](const providers::ThinkingBlock& block) {
                    return thinking == ThinkingTokens::Counted ? estimate_text_tokens(block.thinking) : 0U;
                },
                [](const providers::RedactedThinkingBlock&) { return 0U; },
                [](const providers::ImageBlock& image) { return estimate_image_tokens(image.width, image.height); },
            },
            block);
        total = saturating_add(total, tokens);
    }
    return total;
}

// With a window of 8192 and 6000 used, 8192 - 6000 - 256 leaves 1936; an overfull window gives 0.
std::uint32_t output_headroom(const ContextBudget& budget)
{
    return saturating_sub(saturating_sub(budget.context_window, budget.used_tokens), kReserveMargin);
}

} // namespace ostrel::chat_turn
