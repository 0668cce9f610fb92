/*
 * Maps prompt ids to their wire names and required placeholders through one constant table.
 * Lookups by id index the table with the enum value, while the lookup by name scans it. The list
 * of ids is copied from the same table, so a new prompt needs an enumerator, a raised kPromptCount
 * and a row at the matching place.
 */
#include "prompts/prompt_id.hpp"

namespace ostrel::prompts {

namespace {

struct PromptIdRow {
    PromptId id;
    std::string_view name;
    std::span<const std::string_view> system_required;
    std::span<const std::string_view> user_required;
};

// The rows below keep spans onto these arrays, so the arrays must have static storage, as they do
// at namespace scope.
constexpr std::string_view k_tools_overview[] = {"tools_overview"};
constexpr std::string_view k_content[] = {"content"};
constexpr std::string_view k_remediation_user[] = {"anchored_text", "comment"};
constexpr std::string_view k_instruction[] = {"instruction"};
constexpr std::string_view k_index_total[] = {"index", "total"};
constexpr std::string_view k_digest[] = {"digest"};
constexpr std::string_view k_playbook[] = {"playbook"};
constexpr std::string_view k_sections[] = {"sections"};

// Row order must equal PromptId order, since row() doesn't compare ids: two swapped rows would
// give each prompt the other's name and placeholders.
const PromptIdRow k_rows[kPromptCount] = {
    {PromptId::DocumentChat, "document-chat", k_tools_overview, {}},
    {PromptId::MemoryBootstrapInstruction, "memory-bootstrap-instruction", {}, {}},
    {PromptId::NonToolGrounding, "non-tool-grounding", {}, {}},
    {PromptId::BootstrapMemory, "bootstrap-memory", {}, k_content},
    {PromptId::GenerateOstrelTemplate, "generate-ostrel-template", {}, {}},
    {PromptId::Remediation, "remediation", {}, k_remediation_user},
    {PromptId::InlineInsert, "inline-insert", {}, k_instruction},
    {PromptId::BatchMapSuffix, "batch-map-suffix", k_index_total, {}},
    {PromptId::BatchPass0Definitions, "batch-pass0-definitions", {}, k_content},
    {PromptId::BatchSharedContext, "batch-shared-context", k_digest, {}},
    {PromptId::BatchPlaybookHead, "batch-playbook-head", k_playbook, {}},
    {PromptId::BatchReduceText, "batch-reduce-text", {}, k_sections},
    {PromptId::BatchReduceJson, "batch-reduce-json", {}, k_sections},
    {PromptId::AgentFinalAnswer, "agent-final-answer", {}, {}},
    {PromptId::OstrelLanguageDirective, "ostrel-language-directive", {}, {}},
};

// `id` has to be one of the declared enumerators, as its value is used directly as the index.
const PromptIdRow& row(PromptId id) { return k_rows[static_cast<std::size_t>(id)]; }

} // namespace

const std::array<PromptId, kPromptCount> kAllPromptIds = [] {
    std::array<PromptId, kPromptCount> ids{};
    for (std::size_t idx = 0; idx < kPromptCount; ++idx)
        ids[idx] = k_rows[idx].id;
    return ids;
}();

std::string_view prompt_id_name(PromptId id) { return row(id).name; }

std::optional<PromptId> prompt_id_from_name(std::string_view name)
{
    // Compares whole names byte for byte, so "Document-Chat" finds nothing.
    for (const auto& entry : k_rows)
        if (entry.name == name)
            return entry.id;
    return std::nullopt;
}

std::span<const std::string_view> required_system_placeholders(PromptId id) { return row(id).system_required; }
std::span<const std::string_view> required_user_placeholders(PromptId id) { return row(id).user_required; }

} // namespace ostrel::prompts
