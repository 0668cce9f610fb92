/*
 * Holds the decisions around the section calls: what is extracted before them, how large a section
 * may be, how the answers are merged, and what is kept for a retry. The target and the budget are
 * plain sums over the recipe and provider, while Pass 0 and the model merges call the provider and
 * block. The failed sections named by a merge come back into the retry state, which splits the
 * results into those to run again and those to keep. For a Playbook Check, fresh answers and kept
 * ones are both turned into the same kind of call record.
 */
#include "ostrels/batch/batch_steps.hpp"

#include <algorithm>
#include <limits>
#include <stop_token>

#include <nlohmann/json.hpp>

#include "ostrels/batch/json_answer.hpp"
#include "ostrels/batch/orchestrator.hpp"
#include "ostrels/batch/text_merge.hpp"
#include "ostrels/batch/typed_merge.hpp"
#include "ostrels/output_schema.hpp"
#include "prompts/prompt_registry.hpp"
#include "util/log.hpp"
#include "util/white_space.hpp"

namespace ostrel::batch {
namespace {

auto logger() { return log::get("ostrel_lib::commands::ostrels"); }

constexpr std::uint32_t kPassZeroMaxTokens = 1500;
constexpr std::uint32_t kDefaultAnswerReserve = 2048;
constexpr std::uint32_t kCloudMergeContext = 200000;
constexpr std::uint32_t kCloudMergeReserve = 4096;
constexpr std::uint32_t kLocalMergeContext = 8192;
constexpr std::uint32_t kLocalMergeReserveCap = 2048;

// Only a plain string "array" counts. No schema, a schema without "type", or a list such as
// ["array", "null"] gives false, which sends a json recipe to the model merge.
bool is_array_schema(const std::optional<nlohmann::json>& schema)
{
    if (!schema || !schema->is_object())
        return false;
    auto type = schema->find("type");
    // The string test must come before `get_ref`, which throws on a value of another type.
    return type != schema->end() && type->is_string() && type->get_ref<const std::string&>() == "array";
}

// Converts through text. The source type keeps its keys sorted, so the copy has them in sorted
// order, not in the order the schema was written.
std::optional<nlohmann::ordered_json> ordered(const std::optional<nlohmann::json>& value)
{
    if (!value)
        return std::nullopt;
    return nlohmann::ordered_json::parse(value->dump());
}

} // namespace

std::optional<std::string> extract_shared_context(providers::LLMProvider& provider, const prompts::PromptRegistry& prompts,
                                                  const Ostrel& recipe, const std::string& material,
                                                  std::stop_token stop)
{
    const handlebars::Value variables{{"content", material}};
    auto system = prompts.render_prompt_system(prompts::PromptId::BatchPass0Definitions, variables);
    auto user = prompts.render_prompt_user(prompts::PromptId::BatchPass0Definitions, variables);
    // Rendering can succeed and still yield no user template, hence the third test. A missing
    // system template is accepted and passed on as none.
    if (!system || !user || !*user)
        return std::nullopt;

    providers::CompletionRequest request;
    request.messages.push_back({"user", std::move(**user), {}});
    request.options.system = std::move(*system);
    request.options.model = recipe.params.model;
    request.options.model_mode = recipe.params.mode == ExecutionMode::Quality ? "quality" : "fast";
    request.options.max_tokens = kPassZeroMaxTokens;
    request.options.temperature = 0.0F;
    request.options.workload_kind = providers::WorkloadKind::BatchTransform;
    auto answer = provider.complete(std::move(request), stop);
    // Tested before the error, so that a call ended by a cancel does not log a failure warning.
    if (stop.stop_requested())
        return std::nullopt;
    if (!answer) {
        logger()->warn("[batch] Pass 0 shared-context extraction failed; continuing without it: {}", answer.error().message());
        return std::nullopt;
    }
    // A digest that stops midway is dropped whole rather than passed on to the sections in part.
    if (stopped_at_output_limit(answer->stop_reason)) {
        logger()->warn("[batch] Pass 0 digest cut off at the output limit; continuing without it");
        return std::nullopt;
    }
    std::string digest(trim_white_space(answer->content));
    if (digest.empty())
        return std::nullopt;
    return digest;
}

std::optional<std::uint32_t> batch_section_target(const Ostrel& recipe, providers::ProviderType provider,
                                                  const PromptOverhead& overhead, std::uint32_t token_ratio_permille)
{
    // Only the availability and the target are taken from the plan, so the run cuts by the same
    // rule as the estimate.
    const BatchEstimate plan = plan_batch(recipe, 0, provider, 1, overhead, token_ratio_permille);
    if (!plan.execution_available)
        return std::nullopt;
    return plan.chunk_target_tokens;
}

// With a local window of 8192 and no max_tokens, the eighth is 1024, the default answer reserve
// raises it to 2048, and 6144 tokens remain. With max_tokens 512 the eighth wins and 7168 remain.
// In the cloud without max_tokens it is 200000 - 4096 = 195904.
std::uint32_t merge_input_budget(const Ostrel& recipe, providers::ProviderType provider,
                                 const std::optional<std::uint32_t>& context_window)
{
    std::uint32_t context = kCloudMergeContext;
    std::uint32_t reserve = kCloudMergeReserve;
    if (provider == providers::ProviderType::Local) {
        context = context_window.value_or(kLocalMergeContext);
        reserve = std::min(context / 8, kLocalMergeReserveCap);
    }
    reserve = std::max(reserve, recipe.params.max_tokens.value_or(kDefaultAnswerReserve));
    // Compared first because the numbers are unsigned: a window of 1024 against a reserve of 2048
    // would otherwise wrap to a huge budget instead of giving 0.
    return context > reserve ? context - reserve : 0;
}

// For example, {"b":1,"missing_clauses":[]} becomes {"b":1,"missing_check":"skipped"}. Erasing an
// absent key does nothing, so the mark is set either way.
std::string mark_missing_check_skipped(const std::string& content)
{
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(content);
    } catch (const nlohmann::json::exception&) {
        return content;
    }
    if (!value.is_object())
        return content;
    value.erase("missing_clauses");
    value["missing_check"] = "skipped";
    return compact_sorted_json(value);
}

Result<MergeOutcome> dispatch_batch_merge(providers::LLMProvider& provider,
                                                 const std::vector<SectionResult>& results,
                                                 const prompts::PromptRegistry& prompts, const Ostrel& recipe,
                                                 std::uint32_t input_budget, providers::ProviderType provider_type)
{
    const OutputConfig& output = recipe.output;
    if (output.type == OutputType::Text) {
        TextMergeRequest request{prompts, recipe.params, input_budget, prompts::PromptId::BatchReduceText,
                                        std::nullopt, CutOffMerge::Keep};
        return reduce_text_results(provider, results, request);
    }
    // A json recipe without a schema also comes here; only an array schema leads to the merge by
    // rule below.
    if (output.type == OutputType::Json && !is_array_schema(output.schema)) {
        std::optional<nlohmann::ordered_json> format;
        if (provider_type == providers::ProviderType::Local)
            format = ordered(response_format_for_output(OutputType::Json, output.schema));
        TextMergeRequest request{prompts, recipe.params, input_budget, prompts::PromptId::BatchReduceJson,
                                        std::move(format), CutOffMerge::Refuse};
        return reduce_text_results(provider, results, request);
    }
    auto merged = OSTREL_TRY(merge_typed_results(output.type, results));
    // The mark is added after the merge, so the rule merge itself needs to know nothing of the
    // recipe's wish for missing clauses.
    if (output.type == OutputType::TrafficLight && output.missing_clauses)
        merged.content = mark_missing_check_skipped(merged.content);
    return merged;
}

std::vector<PreservedSection> collect_preserved_sections(const std::vector<SectionResult>& results,
                                                                const std::vector<std::uint32_t>& failed)
{
    std::vector<PreservedSection> preserved;
    for (const auto& result : results) {
        // Both tests are needed: a call may succeed and its section still be listed as failed by
        // the merge. With results 0, 1 and 2, where call 1 failed and the merge lists 1 and 2,
        // only 0 is kept.
        if (!result.outcome.ok() || std::find(failed.begin(), failed.end(), result.index) != failed.end())
            continue;
        preserved.push_back({result.index, result.heading_path, result.outcome.text});
    }
    return preserved;
}

std::optional<BatchRetryState> build_retry_state(const RetryTokenParts& parts,
                                                        const std::vector<SectionResult>& results,
                                                        const std::vector<std::uint32_t>& failed)
{
    if (failed.empty())
        return std::nullopt;
    BatchRetryState state;
    state.ostrel_id = parts.ostrel_id;
    state.content_hash = parts.content_hash;
    state.chunk_target = parts.chunk_target;
    state.shared_head = parts.shared_head;
    state.failed = failed;
    // Gets the same list as `failed` above, so no section is both kept and run again.
    state.preserved = collect_preserved_sections(results, failed);
    state.token_ratio_permille = parts.token_ratio_permille;
    return state;
}

// Results and pairs are matched by position. With pairs (0,0), (0,1), (1,0), the third result
// belongs to section 1 and group 0. The loop ends with the shorter of the two lists.
std::vector<PlaybookCallRecord> playbook_call_records(const playbook::RunPlan& plan,
                                                             const std::vector<SectionResult>& results,
                                                             const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs)
{
    std::vector<PlaybookCallRecord> records;
    records.reserve(results.size());
    for (std::size_t call_idx = 0; call_idx < results.size() && call_idx < pairs.size(); ++call_idx) {
        const auto [section_idx, group_idx] = pairs[call_idx];
        auto classified = classify_call_answer(results[call_idx].outcome);
        const playbook::PositionGroup& group = plan.groups.at(group_idx);
        // Braced initialisers are evaluated from left to right, so the coverage check reads the
        // findings before the next one moves them away.
        records.push_back({check_group_coverage(plan, group, classified.status, classified.findings),
                           std::move(classified.findings), group, section_idx});
    }
    return records;
}

PlaybookCallRecord preserved_section_record(const PreservedSection& preserved, const playbook::RunPlan& plan)
{
    PlaybookCallRecord record;
    record.section = preserved.index;
    // Three positions give the group 0, 1, 2. It must be filled before the coverage check below,
    // which measures the findings against it.
    for (std::uint64_t position_idx = 0; position_idx < plan.positions.size(); ++position_idx)
        record.group.push_back(position_idx);
    // When the text cannot be read, the record keeps its default status and has no findings, but
    // still names its section and group.
    if (auto findings = parse_findings(preserved.raw)) {
        record.findings = std::move(*findings);
        record.status = check_group_coverage(plan, record.group, FindingsStatus::Complete, record.findings);
    }
    return record;
}

} // namespace ostrel::batch
