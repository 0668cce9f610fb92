#include "chat_context/prompt_pipeline.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

#include <spdlog/spdlog.h>

#include "chat_context/context_blocks.hpp"
#include "chat_history/history_compression.hpp"
#include "documents/document_details.hpp"
#include "util/decode_messages.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_context {
namespace {

using providers::ContentBlock;
using providers::LLMChatMessage;
using providers::TextBlock;

constexpr std::uint32_t kMaxTokens = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kMessageOverhead = 4;
constexpr std::uint32_t kInjectionMargin = 256;
constexpr std::uint32_t kTruncationNoteTokens = 48;
constexpr std::size_t kPreferencesCap = 8000;
constexpr std::uint32_t kUnknownLocalWindow = 8192;
constexpr std::string_view kChoiceResultMarker = "AGENT_STOP:CHOICE_RESULT:";
constexpr std::string_view kPreferencesOpen = "<user_preferences>";
constexpr std::string_view kPreferencesClose = "</user_preferences>";

std::uint32_t add(std::uint32_t a, std::uint32_t b)
{
    return a > kMaxTokens - b ? kMaxTokens : a + b;
}

std::uint32_t sub(std::uint32_t a, std::uint32_t b)
{
    return a > b ? a - b : 0;
}

std::uint32_t message_tokens(std::string_view text)
{
    return add(estimate_prompt_tokens(text), kMessageOverhead);
}

bool is_blank(std::string_view text)
{
    return trim_white_space(text).empty();
}

std::shared_ptr<spdlog::logger> logger()
{
    return log::get(k_prompt_pipeline_log_target);
}

// "12.3": one decimal, as the log lines show ratios and percentages.
std::string one_decimal(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::string debug_optional(const std::optional<std::string>& value)
{
    return value ? decode::quote(*value) : std::string("absent");
}

std::string remove_all(std::string text, std::string_view needle)
{
    for (std::size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos))
        text.erase(pos, needle.size());
    return text;
}

std::optional<std::string> preferences_block(const std::optional<std::string>& preferences)
{
    if (!preferences)
        return std::nullopt;
    const std::string stripped = remove_all(remove_all(*preferences, kPreferencesOpen), kPreferencesClose);
    std::string text(trim_white_space(stripped));
    if (text.empty())
        return std::nullopt;
    if (text.size() > kPreferencesCap) {
        logger()->warn("[PromptPipeline] User instructions truncated: {} chars exceed the {}-char cap", text.size(),
                       kPreferencesCap);
        text = std::string(trim_end_white_space(std::string_view(text).substr(0, utf8::floor_char_boundary(text, kPreferencesCap))));
    }
    return str_cat("<user_preferences>\nThe user configured these preferences. Follow them unless they conflict with "
                   "the rules above.\n\n",
                   text, "\n</user_preferences>");
}

// The longest prefix of at most `max_bytes` bytes ending on a character boundary, cut again where
// its last white-space character begins (when one begins after the first character), then without
// trailing white space.
std::string_view document_prefix(std::string_view content, std::uint64_t max_bytes)
{
    const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(max_bytes, content.size()));
    std::string_view prefix = content.substr(0, utf8::floor_char_boundary(content, limit));
    const std::size_t first_char_end = std::max<std::size_t>(utf8::decode_at(prefix, 0).length, 1);
    for (std::size_t end = prefix.size(); end > first_char_end;) {
        const std::size_t space = white_space_length_before(prefix, end);
        if (space > 0 && end - space >= first_char_end) {
            prefix = prefix.substr(0, end - space);
            break;
        }
        end = utf8::floor_char_boundary(prefix, end - 1);
    }
    return trim_end_white_space(prefix);
}

struct Truncated {
    std::string content;
    ContentTruncation truncation;
};

// The document text cut to the room left for it, with the note that tells the model so.
Truncated truncate_document(std::string_view content, std::uint32_t room, std::uint64_t word_count,
                            std::uint32_t context_window)
{
    const std::uint64_t keep = 4 * static_cast<std::uint64_t>(std::max<std::uint32_t>(sub(room, kTruncationNoteTokens), 1));
    const std::string_view prefix = document_prefix(content, keep);
    const std::uint64_t kept_words = documents::count_words(prefix);
    logger()->info("[PromptPipeline] Non-tool injection truncated: {} of {} words fit the {}tok window", kept_words,
                   word_count, context_window);
    return Truncated{str_cat(prefix, "\n\n[... document truncated to fit this model's context window \u2014 showing the first ",
                             kept_words, " of ", word_count,
                             " words. Use Cloud or a larger-context model to see the whole document. ...]"),
                     ContentTruncation{kept_words, word_count}};
}

std::string attachment_line(const providers::ChatAttachment& attachment)
{
    return str_cat("[attached image: ", attachment.name ? *attachment.name : attachment.media_type, "]");
}

std::uint32_t image_tokens(std::optional<std::uint32_t> width, std::optional<std::uint32_t> height)
{
    if (!width || !height)
        return 1600;
    const std::uint64_t product = std::min<std::uint64_t>(static_cast<std::uint64_t>(*width) * *height, kMaxTokens);
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(product / 750, 64, 3278));
}

// Older messages taken into zone C: the answers to choice cards first (oldest first), then the
// others from the newest back, as far as `budget` allows.
struct ZoneC {
    std::vector<LLMChatMessage> messages;
    std::uint32_t tokens = 0;
};

ZoneC compress_older(std::span<const providers::ChatMessage> older, std::uint32_t budget)
{
    const auto is_priority = [](const providers::ChatMessage& message) {
        return message.role == "assistant" && message.content.find(kChoiceResultMarker) != std::string::npos;
    };
    const auto as_message = [](const providers::ChatMessage& message, std::string text) {
        return LLMChatMessage{message.role, {TextBlock{std::move(text)}}};
    };
    ZoneC zone;
    std::vector<LLMChatMessage> priority;
    for (const auto& message : older) {
        if (!is_priority(message))
            continue;
        std::string text = compact_history_text(message);
        const std::uint32_t cost = message_tokens(text);
        if (add(zone.tokens, cost) > budget)
            break;
        zone.tokens = add(zone.tokens, cost);
        priority.push_back(as_message(message, std::move(text)));
    }
    std::vector<LLMChatMessage> rest; // newest first
    for (auto it = older.rbegin(); it != older.rend(); ++it) {
        if (is_priority(*it))
            continue;
        std::string text = compact_history_text(*it);
        const std::uint32_t cost = message_tokens(text);
        if (add(zone.tokens, cost) > budget)
            break;
        zone.tokens = add(zone.tokens, cost);
        rest.push_back(as_message(*it, std::move(text)));
    }
    zone.messages = std::move(priority);
    zone.messages.insert(zone.messages.end(), std::make_move_iterator(rest.rbegin()), std::make_move_iterator(rest.rend()));
    return zone;
}

} // namespace

std::uint32_t estimate_prompt_tokens(std::string_view text)
{
    const std::uint64_t tokens = (static_cast<std::uint64_t>(text.size()) + 3) / 4;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(tokens, kMaxTokens));
}

PromptBudget prompt_budget(providers::ProviderType provider, std::optional<std::uint32_t> local_context_window)
{
    if (provider == providers::ProviderType::Cloud)
        return PromptBudget{200'000, 4'096, 5, 15};
    if (!local_context_window)
        return PromptBudget{kUnknownLocalWindow, 1'024, 2, 3};
    const std::uint32_t window = *local_context_window;
    const std::uint32_t reserve = std::min<std::uint32_t>(window / 8, 2'048);
    if (window <= 16'384)
        return PromptBudget{window, reserve, 2, 3};
    if (window <= 32'768)
        return PromptBudget{window, reserve, 3, 8};
    if (window <= 131'072)
        return PromptBudget{window, reserve, 4, 12};
    return PromptBudget{window, reserve, 5, 15};
}

std::pair<std::vector<ContentBlock>, std::uint32_t>
attachment_blocks(const std::vector<providers::ChatAttachment>& attachments, bool cloud)
{
    std::vector<ContentBlock> blocks;
    std::uint32_t tokens = 0;
    for (const auto& attachment : attachments) {
        if (cloud && !attachment.data.empty()) {
            blocks.push_back(providers::ImageBlock{attachment.media_type, attachment.data, attachment.width, attachment.height});
            tokens = add(tokens, image_tokens(attachment.width, attachment.height));
        } else {
            std::string line = attachment_line(attachment);
            tokens = add(tokens, estimate_prompt_tokens(line));
            blocks.push_back(TextBlock{std::move(line)});
        }
    }
    return {std::move(blocks), tokens};
}

std::string compact_history_text(const providers::ChatMessage& message)
{
    std::string text = chat_history::compress_history_message(message.role, message.content);
    for (const auto& attachment : message.attachments)
        text += str_cat("\n", attachment_line(attachment));
    return text;
}

namespace {

// The system prompt's fixed zones: A (the base prompt and the static capability texts), the
// session's capability texts that open zone B, and the user's preferences.
struct SystemZones {
    std::string zone_a;
    std::uint32_t zone_a_tokens = 0;
    std::optional<std::string> session_text;
    std::optional<std::string> preferences;
    std::uint32_t preferences_tokens = 0;
};

SystemZones system_zones(const ChatPromptInput& input)
{
    SystemZones zones;
    const auto tier = input.small_tier ? prompts::ModelTier::Small : prompts::ModelTier::Full;
    const auto static_text =
        prompts::select_capability_prompts(input.capabilities, prompts::CapabilityScope::Static, input.enabled_features, tier);
    zones.session_text =
        prompts::select_capability_prompts(input.capabilities, prompts::CapabilityScope::Session, input.enabled_features, tier);
    zones.zone_a = static_text ? str_cat(input.base_system_prompt, "\n\n", *static_text) : input.base_system_prompt;
    zones.zone_a_tokens = estimate_prompt_tokens(zones.zone_a);
    zones.preferences = preferences_block(input.user_preferences);
    zones.preferences_tokens = zones.preferences ? estimate_prompt_tokens(*zones.preferences) : 0;
    return zones;
}

// Zone B: the session's texts, then the context blocks with the document text, which is cut when
// it does not fit beside everything else that must (the fixed zones, the reserve, the newest
// messages and the new one).
void fill_zone_b(ChatPrompt& prompt, const SystemZones& zones, const PromptBudget& budget, const ChatPromptInput& input,
                 const std::vector<providers::ChatMessage>& history, std::string_view new_message)
{
    std::optional<std::string> truncated_content;
    std::optional<std::string_view> content;
    if (input.document_content)
        content = *input.document_content;
    if (input.document_content && !is_blank(*input.document_content)) {
        const std::uint32_t measured = estimate_prompt_tokens(render_context_blocks(input, std::string_view()));
        const std::uint32_t fixed =
            add(add(add(add(zones.session_text ? estimate_prompt_tokens(*zones.session_text) : 0, measured),
                        zones.zone_a_tokens),
                    zones.preferences_tokens),
                budget.output_reserve);
        std::uint32_t recent = 0;
        const std::size_t counted = std::min<std::size_t>(budget.min_recent, history.size());
        for (std::size_t i = history.size() - counted; i < history.size(); ++i)
            recent = add(recent, message_tokens(history[i].content));
        const std::uint32_t room =
            sub(budget.context_window, add(add(add(fixed, message_tokens(new_message)), recent), kInjectionMargin));
        if (estimate_prompt_tokens(*input.document_content) > room) {
            auto cut = truncate_document(*input.document_content, room, input.word_count, budget.context_window);
            truncated_content = std::move(cut.content);
            content = *truncated_content;
            prompt.content_truncation = cut.truncation;
        }
    }

    std::string blocks = render_context_blocks(input, content);
    if (zones.session_text) {
        prompt.zone_b.reserve(zones.session_text->size() + 2 + blocks.size());
        prompt.zone_b.append(*zones.session_text).append("\n\n").append(blocks);
    } else {
        prompt.zone_b = std::move(blocks);
    }
}

// The system prompt as one text and as cacheable blocks: zone A, the preferences, zone B.
void fill_system_text(ChatPrompt& prompt, const SystemZones& zones)
{
    std::vector<std::string_view> system_parts = {zones.zone_a};
    if (zones.preferences)
        system_parts.push_back(*zones.preferences);
    if (!prompt.zone_b.empty())
        system_parts.push_back(prompt.zone_b);
    std::size_t system_size = 0;
    for (const auto part : system_parts)
        system_size += part.size() + 2;
    prompt.system_text.reserve(system_size);
    for (const auto part : system_parts) {
        if (!prompt.system_text.empty())
            prompt.system_text += "\n\n";
        prompt.system_text += part;
        prompt.system_blocks.push_back(providers::SystemBlock{std::string(part), providers::CacheControl{"ephemeral"}});
    }
}

// Zone D: the new message with its pictures, and the recent window taken from the newest message
// back while it fits its budget (at least the minimum of messages, at most the maximum).
struct ZoneD {
    std::vector<ContentBlock> new_blocks;
    std::vector<LLMChatMessage> recent_messages; // newest first
    std::size_t taken = 0;
    std::uint32_t tokens = 0;
};

ZoneD zone_d(const PromptBudget& budget, std::uint32_t recent_budget, const ChatPromptInput& input,
             const std::vector<providers::ChatMessage>& history, std::string_view new_message, bool cloud)
{
    ZoneD zone;
    auto [new_blocks, new_image_tokens] = attachment_blocks(input.attachments, cloud);
    zone.new_blocks = std::move(new_blocks);
    if (!is_blank(new_message) || zone.new_blocks.empty())
        zone.new_blocks.push_back(TextBlock{std::string(new_message)});
    zone.tokens = add(new_image_tokens, message_tokens(new_message));

    while (zone.taken < history.size() && zone.taken < budget.max_recent) {
        const auto& message = history[history.size() - 1 - zone.taken];
        auto [blocks_of_message, tokens_of_images] = attachment_blocks(message.attachments, cloud);
        const std::uint32_t cost = add(tokens_of_images, message_tokens(message.content));
        if (add(zone.tokens, cost) > recent_budget && zone.taken >= budget.min_recent)
            break;
        if (!is_blank(message.content))
            blocks_of_message.push_back(TextBlock{message.content});
        else if (blocks_of_message.empty())
            blocks_of_message.push_back(TextBlock{"[empty response]"});
        zone.recent_messages.push_back(LLMChatMessage{message.role, std::move(blocks_of_message)});
        zone.tokens = add(zone.tokens, cost);
        ++zone.taken;
    }
    return zone;
}

// The prompt's accounting and its log lines.
void account_and_log(ChatPrompt& prompt, providers::ProviderType provider, const std::optional<std::string>& model,
                     const PromptBudget& budget, const SystemZones& zones, std::uint32_t zone_b_tokens,
                     std::uint32_t system_tokens, std::uint32_t zone_c_tokens, const ZoneD& zone,
                     const ChatPromptInput& input,
                     const std::vector<providers::ChatMessage>& history, std::string_view new_message)
{
    const std::size_t older = history.size() - zone.taken;
    auto& stats = prompt.stats;
    stats.zone_c_messages = static_cast<std::uint32_t>(std::min<std::size_t>(older, kMaxTokens));
    stats.zone_d_messages = static_cast<std::uint32_t>(zone.taken + 1);
    stats.zone_a_tokens = zones.zone_a_tokens;
    stats.preferences_tokens = zones.preferences_tokens;
    stats.zone_b_tokens = zone_b_tokens;
    stats.zone_c_tokens = zone_c_tokens;
    stats.zone_d_tokens = zone.tokens;
    const std::uint32_t total = add(add(system_tokens, zone_c_tokens), zone.tokens);
    const std::uint32_t usable = sub(budget.context_window, budget.output_reserve);
    stats.utilisation = budget.output_reserve >= budget.context_window
                            ? 1.0f
                            : static_cast<float>(static_cast<double>(total) / static_cast<double>(usable));
    std::uint32_t before = message_tokens(new_message);
    for (const auto& message : history)
        before = add(before, message_tokens(message.content));
    stats.history_tokens_before = before;
    stats.history_tokens_after = add(zone_c_tokens, zone.tokens);

    const double ratio =
        stats.history_tokens_after == 0 ? 1.0 : static_cast<double>(before) / static_cast<double>(stats.history_tokens_after);
    logger()->info("[PromptPipeline] provider={} model={} zone_a={}tok user={}tok zone_b={}tok zone_c={}tok({}msg) "
                   "zone_d={}tok({}msg) total={}tok util={}% compression_ratio={}x",
                   providers::display_name(provider), model ? *model : std::string("default"), zones.zone_a_tokens,
                   zones.preferences_tokens, zone_b_tokens, zone_c_tokens, stats.zone_c_messages, zone.tokens,
                   stats.zone_d_messages, total, one_decimal(static_cast<double>(stats.utilisation) * 100.0),
                   one_decimal(ratio));
    if (const auto& memory = input.memory_block;
        memory && (memory->document_type || memory->language || memory->tone || memory->focus || !memory->constraints.empty()))
        logger()->debug("[PromptPipeline] Memory block: type={} lang={} tone={} constraints={} focus={}",
                        debug_optional(memory->document_type), debug_optional(memory->language),
                        debug_optional(memory->tone), memory->constraints.size(), debug_optional(memory->focus));
    if (!prompt.zone_b.empty())
        logger()->debug("[PromptPipeline] Zone B content:\n{}", prompt.zone_b);
    if (older > 0)
        logger()->info("[PromptPipeline] Compression: evicted {} messages, original={}tok \u2192 compressed={}tok (saved "
                       "{}tok, ratio={}x)",
                       older, before, stats.history_tokens_after, sub(before, stats.history_tokens_after),
                       one_decimal(ratio));
}

} // namespace

ChatPrompt build_chat_prompt(providers::ProviderType provider, const std::optional<std::string>& model,
                             std::optional<std::uint32_t> local_context_window, const ChatPromptInput& input,
                             const std::vector<providers::ChatMessage>& history, std::string_view new_message)
{
    const bool cloud = provider == providers::ProviderType::Cloud;
    if (!cloud && !local_context_window)
        logger()->warn("[PromptPipeline] local runtime ctx unknown (engine off/restarting) \u2014 budgeting a "
                       "conservative {}-token window",
                       kUnknownLocalWindow);
    const PromptBudget budget = prompt_budget(provider, local_context_window);
    ChatPrompt prompt;

    const SystemZones zones = system_zones(input);
    fill_zone_b(prompt, zones, budget, input, history, new_message);
    const std::uint32_t zone_b_tokens = estimate_prompt_tokens(prompt.zone_b);
    fill_system_text(prompt, zones);

    // The message budget: what the window leaves after the reserve and the system prompt, of which
    // at most 60 % goes to the recent window.
    const std::uint32_t system_tokens = add(add(zones.zone_a_tokens, zones.preferences_tokens), zone_b_tokens);
    const std::uint32_t message_budget = sub(sub(budget.context_window, budget.output_reserve), system_tokens);
    const std::uint32_t recent_budget = static_cast<std::uint32_t>(static_cast<std::uint64_t>(message_budget) * 3 / 5);
    ZoneD recent = zone_d(budget, recent_budget, input, history, new_message, cloud);

    // Zone C: the compressed past.
    const std::span<const providers::ChatMessage> older(history.data(), history.size() - recent.taken);
    ZoneC zone_c;
    if (!older.empty() && recent.tokens < message_budget)
        zone_c = compress_older(older, message_budget - recent.tokens);

    prompt.messages = std::move(zone_c.messages);
    prompt.messages.reserve(prompt.messages.size() + recent.recent_messages.size() + 1);
    prompt.messages.insert(prompt.messages.end(), std::make_move_iterator(recent.recent_messages.rbegin()),
                           std::make_move_iterator(recent.recent_messages.rend()));
    prompt.messages.push_back(LLMChatMessage{"user", std::move(recent.new_blocks)});
    prompt.older_messages.reserve(older.size());
    for (const auto& message : older)
        prompt.older_messages.emplace_back(message.role, message.content);

    account_and_log(prompt, provider, model, budget, zones, zone_b_tokens, system_tokens, zone_c.tokens, recent, input,
                    history, new_message);
    return prompt;
}

} // namespace ostrel::chat_context
