#pragma once

// The closed set of built-in prompts: their ids, wire names and the placeholders an override of
// each must keep.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ostrel::prompts {

enum class PromptId : std::uint8_t {
    DocumentChat,
    MemoryBootstrapInstruction,
    NonToolGrounding,
    BootstrapMemory,
    GenerateOstrelTemplate,
    Remediation,
    InlineInsert,
    BatchMapSuffix,
    BatchPass0Definitions,
    BatchSharedContext,
    BatchPlaybookHead,
    BatchReduceText,
    BatchReduceJson,
    AgentFinalAnswer,
    OstrelLanguageDirective,
};

inline constexpr std::size_t kPromptCount = 15;

// Every id, in PromptId order.
extern const std::array<PromptId, kPromptCount> kAllPromptIds;

// The wire name ("document-chat").
std::string_view prompt_id_name(PromptId id);

// The id whose wire name is exactly `name` (case, blanks and hyphens count), or none.
std::optional<PromptId> prompt_id_from_name(std::string_view name);

// The placeholders an override's system (or user) template must still mention, because the
// program fills them and the feature breaks without them. Empty for most prompts.
std::span<const std::string_view> required_system_placeholders(PromptId id);
std::span<const std::string_view> required_user_placeholders(PromptId id);

} // namespace ostrel::prompts
