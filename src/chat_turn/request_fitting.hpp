#pragma once

// Keeping every request of a chat turn inside the model's context window with room for the
// answer, and a cloud request under the proxy's limit of image data. The operations work on the
// turn's own request messages (oldest first) and budget, in place; the stored chat history is
// never touched. Evictions are permanent for the rest of the turn. Each operation is total: it
// reports "nothing found" rather than failing.
//
// Eviction order when the reserve for the answer would fall below 512 tokens, one piece at a time
// until it no longer does or nothing is left: the oldest image (never one in the last message),
// then, when the model is sent its reasoning back, the oldest resent reasoning, then the oldest
// tool result. Once anything was evicted, the reasoning this turn produced is dropped for the
// cloud (its signatures no longer fit the edited history).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "chat_turn/context_budget.hpp"

namespace ostrel::chat_turn {

inline constexpr std::size_t kCloudImageBytesLimit = 6'500'000;
inline constexpr std::string_view kEvictedToolResult = "[result evicted to fit context]";

// Where the turn stands, as the loop passes it.
struct TurnMarkers {
    // The index of the last message that existed when the turn began (none: it began empty).
    std::optional<std::size_t> turn_start;
    // Set (to turn_start) when the running local model is sent its reasoning back with its tool
    // calls; never for the cloud.
    std::optional<std::size_t> resend_from;
    bool is_cloud = false;
    // Set once an answer was cut at the output limit: later requests may ask for twice the room.
    bool larger_budget = false;
};

// The maximum output tokens of the next request: min(headroom, 4096) once the headroom is at least
// 512, evicting history (and lowering used_tokens by what it frees) while it is not; 512 when
// nothing is left to evict. With larger_budget, max(reserve, min(2 × reserve, headroom)).
std::uint32_t fit_output_reserve(ContextBudget& budget, std::vector<LLMChatMessage>& messages,
                                 const TurnMarkers& markers);

enum class LastMessage : std::uint8_t { Spared, Included };

// In the oldest message (of all, or of all but the last) that holds an image block or a tool
// result with an image: every image block becomes the text "[attached image: <media type>]" and
// every tool result loses its image. The tokens freed, or nothing when no such message exists.
std::optional<std::uint32_t> degrade_oldest_images(std::vector<LLMChatMessage>& messages, LastMessage last);

// Removes the first thinking block of the oldest assistant message after `resend_from` that holds
// a tool use and a thinking block. The tokens of its text, or nothing.
std::optional<std::uint32_t> drop_oldest_resent_reasoning(std::vector<LLMChatMessage>& messages,
                                                          std::size_t resend_from);

// Replaces the oldest tool result that is not evicted yet (its content the eviction text and no
// image) by the eviction text, dropping its image; its id and error flag stay, so the call stays
// answered. The tokens freed, or nothing.
std::optional<std::uint32_t> evict_oldest_tool_result(std::vector<LLMChatMessage>& messages);

// The bytes of base64 image data in all messages (image blocks and tool-result images).
std::size_t request_image_bytes(const std::vector<LLMChatMessage>& messages);

// For the cloud: degrades images, oldest first and the last message's last, while the image data
// exceeds 6500000 bytes; lowers used_tokens by what that freed and drops this turn's thinking.
// True when anything was freed. Nothing happens for the local engine.
bool fit_request_bytes(ContextBudget& budget, std::vector<LLMChatMessage>& messages, const TurnMarkers& markers);

// For the cloud only, when the turn began with messages: removes every thinking and redacted
// thinking block of the assistant messages after turn_start.
void drop_turn_thinking(std::vector<LLMChatMessage>& messages, const TurnMarkers& markers);

// Removes the thinking and redacted thinking blocks of one message, keeping the order of the
// rest. The number removed.
std::size_t remove_thinking_blocks(std::vector<ContentBlock>& blocks);

} // namespace ostrel::chat_turn
