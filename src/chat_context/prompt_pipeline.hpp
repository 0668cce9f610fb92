#pragma once

// The assembly of one document-chat request within the model's context window.
//
// The system prompt is built from zones: A, the stable part (the base prompt and the `static`
// capability texts), which caches well; the user's preferences block; and B, what changes from one
// conversation to the next (the `session` capability texts and the context blocks). The messages
// are zone C, the compressed past (older messages in their short forms, as far as the budget
// allows; the answers to the user's choice cards first), then zone D, the recent window (the newest
// messages verbatim with their pictures, and the new message).
//
// Sizes are estimates, never a tokenizer run: a quarter token per byte rounded up, plus 4 tokens
// per message, all in 32-bit counts whose sums stop at the largest value and whose differences
// stop at 0. The budget depends on the provider and, for the local engine, on the context window it
// runs with. A document text shown to the model is cut to fit and marked. The pipeline never fails:
// a budget that cannot be met still gives a prompt (the least number of recent messages is always
// kept, so the utilisation may exceed 1).
//
// Log lines go to ostrel_lib::services::prompt_pipeline, each beginning "[PromptPipeline] ".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chat_context/prompt_input.hpp"
#include "providers/llm_provider.hpp"

namespace ostrel::chat_context {

inline constexpr const char* k_prompt_pipeline_log_target = "ostrel_lib::services::prompt_pipeline";

// tokens(text): ceil(bytes / 4), at most 4,294,967,295.
std::uint32_t estimate_prompt_tokens(std::string_view text);

// The window, the tokens kept for the answer and the bounds of the recent window.
struct PromptBudget {
    std::uint32_t context_window = 0;
    std::uint32_t output_reserve = 0;
    std::uint32_t min_recent = 0;
    std::uint32_t max_recent = 0;

    bool operator==(const PromptBudget&) const = default;
};

// Cloud: 200,000 / 4,096 / 5 / 15. Local with the window W it runs with: W / 8 (at most 2,048)
// for the reserve, and 2..3 recent messages up to 16,384, 3..8 up to 32,768, 4..12 up to 131,072,
// 5..15 above. Local without a known window: 8,192 / 1,024 / 2 / 3.
PromptBudget prompt_budget(providers::ProviderType provider, std::optional<std::uint32_t> local_context_window);

// Set when the document text was cut to fit.
struct ContentTruncation {
    std::uint64_t injected_words = 0;
    std::uint64_t total_words = 0; // the word count the caller gave

    bool operator==(const ContentTruncation&) const = default;
};

struct PromptZoneStats {
    std::uint32_t zone_c_messages = 0; // every history message outside the recent window
    std::uint32_t zone_d_messages = 0; // the recent history messages and the new message
    std::uint32_t zone_a_tokens = 0;
    std::uint32_t preferences_tokens = 0;
    std::uint32_t zone_b_tokens = 0;
    std::uint32_t zone_c_tokens = 0;
    std::uint32_t zone_d_tokens = 0;
    float utilisation = 0; // of the window less the reserve
    std::uint32_t history_tokens_before = 0;
    std::uint32_t history_tokens_after = 0;

    bool operator==(const PromptZoneStats&) const = default;
};

struct ChatPrompt {
    std::optional<ContentTruncation> content_truncation;
    std::string zone_b;
    // Zone A, the preferences block (if any) and zone B, joined by a blank line.
    std::string system_text;
    // The same parts as separate blocks, each marked for prompt caching ("ephemeral").
    std::vector<providers::SystemBlock> system_blocks;
    std::vector<providers::LLMChatMessage> messages; // zone C, then zone D
    // Role and content of every history message outside the recent window, oldest first.
    std::vector<std::pair<std::string, std::string>> older_messages;
    PromptZoneStats stats;
};

// `history` oldest first. `model` only names the model in the log.
ChatPrompt build_chat_prompt(providers::ProviderType provider, const std::optional<std::string>& model,
                             std::optional<std::uint32_t> local_context_window, const ChatPromptInput& input,
                             const std::vector<providers::ChatMessage>& history, std::string_view new_message);

// The blocks of a message's pictures and their token cost: on the cloud an image block for each
// picture whose data is loaded (min(max(w × h / 750, 64), 3,278) tokens with both sides known,
// 1,600 otherwise); any other picture a "[attached image: <name or type>]" text counted as text.
std::pair<std::vector<providers::ContentBlock>, std::uint32_t>
attachment_blocks(const std::vector<providers::ChatAttachment>& attachments, bool cloud);

// The short form of an older message with a line per picture.
std::string compact_history_text(const providers::ChatMessage& message);

} // namespace ostrel::chat_context
