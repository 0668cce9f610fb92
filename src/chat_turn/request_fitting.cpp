/*
 * Shrinks a request in place until the answer has room in the context and, for the cloud, until
 * its image data is under the byte limit. Both fitting functions repeat small steps that each
 * degrade or evict one piece and return the tokens freed, which are then taken off the budget. An
 * empty optional means that nothing of that kind is left, while a freed count of 0 is still
 * progress. Messages are edited but never removed, so the indexes in TurnMarkers stay valid
 * throughout.
 */
#include "chat_turn/request_fitting.hpp"

#include <algorithm>
#include <string>
#include <variant>

#include "util/log.hpp"

namespace ostrel::chat_turn {

namespace {

auto logger() { return log::get("ostrel_lib::services::chat"); }

// The placeholder takes up room itself, so its cost is subtracted from what an evicted result
// frees.
const std::uint32_t kEvictedToolResultTokens = estimate_text_tokens(kEvictedToolResult);

// This must look for the same image forms that degrade_images_of removes. If it found one that the
// other leaves in place, the loop in fit_request_bytes would pick the same message again and never
// end.
bool holds_image(const LLMChatMessage& message)
{
    return std::any_of(message.content.begin(), message.content.end(), [](const ContentBlock& block) {
        if (std::holds_alternative<providers::ImageBlock>(block))
            return true;
        const auto* result = std::get_if<providers::ToolResultBlock>(&block);
        return result && result->image;
    });
}

std::uint32_t degrade_images_of(LLMChatMessage& message)
{
    std::uint32_t freed = 0;
    for (auto& block : message.content) {
        if (auto* image = std::get_if<providers::ImageBlock>(&block)) {
            // `image` points into `block`, so the size and media type must be read before the
            // block is overwritten below.
            const std::uint32_t tokens = estimate_image_tokens(image->width, image->height);
            std::string note = "[attached image: " + image->media_type + "]";
            // An image estimated at fewer tokens than its note counts as 0 freed instead of
            // wrapping round.
            freed = saturating_add(freed, saturating_sub(tokens, estimate_text_tokens(note)));
            block = providers::TextBlock{std::move(note)};
        } else if (auto* result = std::get_if<providers::ToolResultBlock>(&block); result && result->image) {
            freed = saturating_add(freed, estimate_image_tokens(result->image->width, result->image->height));
            result->image.reset();
        }
    }
    return freed;
}

// Marks a result as finished, so that evict_oldest_tool_result moves on to the next one and the
// eviction loop comes to an end.
bool is_evicted(const providers::ToolResultBlock& result)
{
    return result.content == kEvictedToolResult && !result.image;
}

// One piece of history evicted for the reserve, in the fixed order; nothing when none is left.
std::optional<std::uint32_t> evict_one_piece(std::vector<LLMChatMessage>& messages, const TurnMarkers& markers)
{
    // The test is whether a value is present, not whether it is above 0, so a degraded image that
    // freed no tokens still counts as this step's piece.
    if (auto freed = degrade_oldest_images(messages, LastMessage::Spared)) {
        logger()->warn("[Chat] degrading oldest history image to make room for output reserve");
        return freed;
    }
    if (markers.resend_from) {
        if (auto freed = drop_oldest_resent_reasoning(messages, *markers.resend_from)) {
            logger()->warn("[Chat] dropping oldest resent reasoning to make room for output reserve");
            return freed;
        }
    }
    if (auto freed = evict_oldest_tool_result(messages)) {
        logger()->warn("[Chat] evicting oldest tool result to make room for output reserve");
        return freed;
    }
    return std::nullopt;
}

} // namespace

std::uint32_t fit_output_reserve(ContextBudget& budget, std::vector<LLMChatMessage>& messages,
                                 const TurnMarkers& markers)
{
    std::uint32_t reserve = 0;
    bool evicted = false;
    for (;;) {
        const std::uint32_t headroom = output_headroom(budget);
        // A headroom of 10,000 gives a reserve of 4,096 and one of 2,000 gives 2,000; one of 300
        // goes on to evict a piece and measures again.
        if (headroom >= kSmallestReserve) {
            reserve = std::min(headroom, kLargestReserve);
            break;
        }
        auto freed = evict_one_piece(messages, markers);
        if (!freed) {
            // With nothing left to evict, the reserve may be larger than the real headroom.
            reserve = kSmallestReserve;
            break;
        }
        evicted = true;
        budget.free_used(*freed);
    }
    // This runs once, after the loop. The thinking it removes is not taken off the budget, so
    // used_tokens then errs on the high side.
    if (evicted)
        drop_turn_thinking(messages, markers);
    // With a headroom of 6,000 the reserve of 4,096 doubles to 8,192 and is capped at 6,000. The
    // outer max keeps the 512 fallback when the headroom is below it.
    if (markers.larger_budget)
        reserve = std::max(reserve, std::min(saturating_add(reserve, reserve), output_headroom(budget)));
    return reserve;
}

std::optional<std::uint32_t> degrade_oldest_images(std::vector<LLMChatMessage>& messages, LastMessage last)
{
    // The check for an empty list keeps the unsigned count from wrapping when the last message is
    // spared.
    std::size_t considered = messages.size();
    if (last == LastMessage::Spared && considered > 0)
        --considered;
    for (std::size_t msg_idx = 0; msg_idx < considered; ++msg_idx)
        if (holds_image(messages[msg_idx]))
            return degrade_images_of(messages[msg_idx]);
    return std::nullopt;
}

std::optional<std::uint32_t> drop_oldest_resent_reasoning(std::vector<LLMChatMessage>& messages,
                                                          std::size_t resend_from)
{
    // `resend_from` is the last message from before the turn, so the search starts one past it and
    // leaves earlier reasoning alone.
    for (std::size_t msg_idx = resend_from + 1; msg_idx < messages.size(); ++msg_idx) {
        auto& message = messages[msg_idx];
        if (message.role != "assistant")
            continue;
        auto& blocks = message.content;
        const bool uses_tools = std::any_of(blocks.begin(), blocks.end(), [](const ContentBlock& block) {
            return std::holds_alternative<providers::ToolUseBlock>(block);
        });
        auto thinking = std::find_if(blocks.begin(), blocks.end(), [](const ContentBlock& block) {
            return std::holds_alternative<providers::ThinkingBlock>(block);
        });
        if (!uses_tools || thinking == blocks.end())
            continue;
        // The estimate must come before the erase, which invalidates the iterator. Only one block
        // goes per call; a second one in the same message waits for a later call.
        const std::uint32_t freed = estimate_text_tokens(std::get<providers::ThinkingBlock>(*thinking).thinking);
        blocks.erase(thinking);
        return freed;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> evict_oldest_tool_result(std::vector<LLMChatMessage>& messages)
{
    for (auto& message : messages)
        for (auto& block : message.content) {
            auto* result = std::get_if<providers::ToolResultBlock>(&block);
            if (!result || is_evicted(*result))
                continue;
            std::uint32_t freed = 0;
            // When called from evict_one_piece, an image found here belongs to the last message,
            // because the images of all earlier ones have been degraded by then. Tool results,
            // unlike images, are not spared in the last message.
            if (result->image) {
                freed = estimate_image_tokens(result->image->width, result->image->height);
                result->image.reset();
            }
            freed = saturating_add(freed, saturating_sub(estimate_text_tokens(result->content), kEvictedToolResultTokens));
            result->content = std::string(kEvictedToolResult);
            return freed;
        }
    return std::nullopt;
}

// Counts Base64 characters as they are sent, about a third more than the decoded pictures.
std::size_t request_image_bytes(const std::vector<LLMChatMessage>& messages)
{
    std::size_t bytes = 0;
    for (const auto& message : messages)
        for (const auto& block : message.content) {
            if (const auto* image = std::get_if<providers::ImageBlock>(&block))
                bytes += image->data.size();
            else if (const auto* result = std::get_if<providers::ToolResultBlock>(&block); result && result->image)
                bytes += result->image->data.size();
        }
    return bytes;
}

bool fit_request_bytes(ContextBudget& budget, std::vector<LLMChatMessage>& messages, const TurnMarkers& markers)
{
    // The limit is the cloud proxy's; the local server takes what its context holds.
    if (!markers.is_cloud)
        return false;
    std::uint32_t total_freed = 0;
    while (request_image_bytes(messages) > kCloudImageBytesLimit) {
        auto freed = degrade_oldest_images(messages, LastMessage::Spared);
        // The last message gives up its images only when no earlier message holds one, so the
        // newest pictures survive longest.
        if (!freed)
            freed = degrade_oldest_images(messages, LastMessage::Included);
        if (!freed)
            break; // nothing left to degrade: the request goes as it is
        logger()->warn("[Chat] degrading image to fit the request byte budget (images left: {} bytes)",
                       request_image_bytes(messages));
        total_freed = saturating_add(total_freed, *freed);
    }
    if (total_freed == 0)
        return false;
    budget.free_used(total_freed);
    drop_turn_thinking(messages, markers);
    return true;
}

void drop_turn_thinking(std::vector<LLMChatMessage>& messages, const TurnMarkers& markers)
{
    if (!markers.turn_start || !markers.is_cloud)
        return;
    std::size_t removed = 0;
    // Thinking from before the turn stays; only assistant messages added after `turn_start` are
    // touched.
    for (std::size_t msg_idx = *markers.turn_start + 1; msg_idx < messages.size(); ++msg_idx)
        if (messages[msg_idx].role == "assistant")
            removed += remove_thinking_blocks(messages[msg_idx].content);
    if (removed > 0)
        logger()->info("[Chat] history edited mid-turn: dropped {} thinking block(s) of this turn", removed);
}

std::size_t remove_thinking_blocks(std::vector<ContentBlock>& blocks)
{
    const auto before = blocks.size();
    std::erase_if(blocks, [](const ContentBlock& block) {
        return std::holds_alternative<providers::ThinkingBlock>(block) ||
               std::holds_alternative<providers::RedactedThinkingBlock>(block);
    });
    return before - blocks.size();
}

} // namespace ostrel::chat_turn
