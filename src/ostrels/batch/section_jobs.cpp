/*
 * Builds the model calls of a batch run from the document's sections. An ordinary run gets one
 * call for a section through build_section_job, and a Playbook Check gets one for each pair of
 * section and position group through build_playbook_map_jobs. Both render the recipe on the
 * section, compose the prompt and fill the request through the same helpers, so the system text
 * and options are laid out alike. The first error ends a build, and no partial list of jobs is
 * returned.
 */
#include "ostrels/batch/section_jobs.hpp"

#include <algorithm>
#include <limits>

#include "ostrels/ostrel_registry.hpp"
#include "ostrels/output_schema.hpp"
#include "playbook/run_plan.hpp"
#include "prompts/prompt_registry.hpp"
#include "util/white_space.hpp"

namespace ostrel::batch {
namespace {

// Held in 64 bits so that std::min in saturate compares two values of the same type.
constexpr std::uint64_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

// Caps instead of wrapping: 5,000,000,000 becomes 4,294,967,295, not a small number that would
// look valid.
std::uint32_t saturate(std::uint64_t value) { return static_cast<std::uint32_t>(std::min(value, kMaxU32)); }

// Matches word stems anywhere in any heading of the path, so a subsection below "Definitions" or
// "Interpretation" counts too. Only ASCII letters are lowered; other bytes stay as they are.
bool mentions_definitions(const std::vector<std::string>& heading_path)
{
    for (const auto& heading : heading_path) {
        std::string lowered = heading;
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (lowered.find("defin") != std::string::npos || lowered.find("interpret") != std::string::npos)
            return true;
    }
    return false;
}

std::string join_headings(const std::vector<std::string>& heading_path)
{
    std::string joined;
    for (std::size_t heading_idx = 0; heading_idx < heading_path.size(); ++heading_idx) {
        if (heading_idx > 0)
            joined += kHeadingPathSeparator;
        joined += heading_path[heading_idx];
    }
    return joined;
}

// Uses the enum value as an index, so kExecutionModeNames must list the names in the order of the
// ExecutionMode values.
std::string mode_text(ExecutionMode mode) { return std::string(kExecutionModeNames[static_cast<std::size_t>(mode)]); }

// The recipe rendered on one section's text.
Result<RenderedOstrel> render_on_section(const SectionJobInputs& inputs, const BatchSection& section)
{
    // Works on a copy, since the same inputs serve every section and only the content differs.
    ExecutionContext context = inputs.context;
    context.content = section.raw;
    auto rendered = inputs.registry.render(inputs.ostrel_id, std::move(context));
    if (!rendered)
        return fail("Failed to render section ", std::to_string(std::uint64_t{section.index} + 1), ": ",
                    rendered.error().message());
    return rendered;
}

providers::CompletionRequest section_request(ComposedPrompt composed, const RenderedOstrel& rendered)
{
    providers::CompletionRequest request;
    request.messages.push_back({"user", std::move(composed.user), {}});
    request.options.system = std::move(composed.system);
    request.options.system_blocks = std::move(composed.system_blocks);
    request.options.model = rendered.params.model;
    request.options.model_mode = mode_text(rendered.params.mode);
    request.options.max_tokens = rendered.params.max_tokens;
    request.options.temperature = rendered.params.temperature;
    request.options.workload_kind = providers::WorkloadKind::BatchTransform;
    return request;
}

} // namespace

// Joins the document's first section and those with definition headings, in document order. The
// first text that is not empty goes in whole even when it exceeds the budget. With a budget of 100
// and picks estimated at 80, 30 and 10, the second brings the total to 110 and ends the search, so
// the third is not tried although it would fit. The blank lines between picks are not counted.
std::string pick_definition_sections(const std::vector<BatchSection>& sections, std::uint32_t budget)
{
    std::string text;
    std::uint32_t running = 0;
    for (const auto& section : sections) {
        if (&section != &sections.front() && !mentions_definitions(section.heading_path))
            continue;
        running = saturate(std::uint64_t{running} + estimate_tokens(section.raw.size()));
        if (!text.empty() && running > budget)
            break;
        if (!text.empty())
            text += "\n\n";
        text += section.raw;
    }
    return text;
}

Result<std::string> render_shared_context_block(const prompts::PromptRegistry& prompts, const std::string& digest)
{
    return prompts.render_prompt_system(prompts::PromptId::BatchSharedContext, handlebars::Value{{"digest", digest}});
}

// Puts the suffix at the end of the user text, which keeps a text that differs by section out of
// the shared system part. Without a block the system text passes through untouched, absent or not.
// With one, the result is in either system or system_blocks, never both.
ComposedPrompt compose_section_prompt(const std::optional<std::string>& system, const std::optional<std::string>& block,
                                      providers::ProviderType provider, std::string user,
                                      const std::optional<std::string>& suffix)
{
    ComposedPrompt composed;
    composed.user = std::move(user);
    if (suffix && !suffix->empty()) {
        composed.user += "\n\n";
        composed.user += *suffix;
    }
    if (!block) {
        composed.system = system;
        return composed;
    }
    std::string combined;
    // A blank system prompt is skipped, so the block does not start with empty lines. Otherwise
    // "Be brief.\n" and " Terms " give "Be brief.", one blank line and "Terms".
    if (system && !trim_white_space(*system).empty()) {
        combined = trim_end_white_space(*system);
        combined += "\n\n";
    }
    combined += trim_white_space(*block);
    // Only the cloud provider gets the text as a block, because the cache marker needs one to
    // attach to.
    if (provider == providers::ProviderType::Cloud)
        composed.system_blocks = std::vector<providers::SystemBlock>{{std::move(combined), providers::CacheControl{"ephemeral"}}};
    else
        composed.system = std::move(combined);
    return composed;
}

Result<SectionJob> build_section_job(const SectionJobInputs& inputs, const BatchSection& section,
                                     const std::optional<nlohmann::ordered_json>& response_format)
{
    auto rendered = OSTREL_TRY(render_on_section(inputs, section));
    handlebars::Value variables = handlebars::Value::object();
    // Counted from 1 for the text the model reads, while job.index below stays counted from 0.
    variables["index"] = std::uint64_t{section.index} + 1;
    variables["total"] = section.total;
    variables["heading_path"] = join_headings(section.heading_path);
    auto suffix = inputs.prompts.render_prompt_system(prompts::PromptId::BatchMapSuffix, variables);
    if (!suffix)
        return fail("Failed to render the batch map suffix");

    SectionJob job;
    job.heading_path = section.heading_path;
    job.request = section_request(
        compose_section_prompt(rendered.system, inputs.block, inputs.provider, std::move(rendered.prompt), *suffix),
        rendered);
    job.request.options.response_format = response_format;
    job.index = section.index;
    job.total = section.total;
    return job;
}

// Makes one block for each head, in the order of the heads, so that a group's index also finds its
// block. The shared head goes after the playbook text in each of them.
Result<std::vector<std::string>> render_playbook_blocks(const std::vector<std::string>& heads,
                                                        const prompts::PromptRegistry& prompts,
                                                        const std::optional<std::string>& shared_head)
{
    std::vector<std::string> blocks;
    blocks.reserve(heads.size());
    for (const auto& head : heads) {
        auto rendered = prompts.render_prompt_system(prompts::PromptId::BatchPlaybookHead, handlebars::Value{{"playbook", head}});
        if (!rendered)
            return fail("Failed to render the playbook block");
        std::string block(trim_end_white_space(*rendered));
        if (shared_head) {
            block += "\n\n";
            block += trim_white_space(*shared_head);
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// Covers only the sections listed in section_indices, yet numbers the calls as if the whole
// document ran. With 7 sections and 3 groups the total is 21, and a retry of section index 4 alone
// gives calls 12, 13 and 14, the same numbers as in the full run.
Result<PlaybookMapJobs> build_playbook_map_jobs(const SectionJobInputs& inputs, const std::vector<BatchSection>& sections,
                                                const std::vector<std::uint32_t>& section_indices,
                                                const playbook::RunPlan& plan, std::string_view mode)
{
    const auto heads = OSTREL_TRY(render_playbook_blocks(plan.heads, inputs.prompts, inputs.block));
    // Guards heads[group_idx] in the loop below; more heads than groups would do no harm.
    if (heads.size() < plan.groups.size())
        return fail("Failed to render the playbook block");

    const std::uint64_t group_count = plan.groups.size();
    const std::uint32_t total = saturate(sections.size() * group_count);
    PlaybookMapJobs out;
    for (std::uint32_t section_idx : section_indices) {
        if (section_idx >= sections.size())
            return fail("Section ", std::to_string(std::uint64_t{section_idx} + 1), " is out of range");
        const BatchSection& section = sections[section_idx];
        // Rendered once for a section and shared by its groups, which is why the prompt is copied
        // into each call and not moved.
        auto rendered = OSTREL_TRY(render_on_section(inputs, section));
        for (std::uint64_t group_idx = 0; group_idx < group_count; ++group_idx) {
            const auto& group = plan.groups[group_idx];
            ComposedPrompt composed =
                compose_section_prompt(rendered.system, heads[group_idx], inputs.provider, rendered.prompt, std::nullopt);
            SectionJob job;
            job.heading_path = section.heading_path;
            job.request = section_request(std::move(composed), rendered);
            // Replaces the recipe's mode and token limit, which section_request has just set, so
            // these lines must follow it.
            job.request.options.model_mode = std::string(mode);
            // Room for the answer grows with the group: 5 positions give 400 + 900 = 1300 tokens.
            // The size is capped before multiplying so that the product cannot wrap in 64 bits.
            job.request.options.max_tokens = saturate(400 + std::min<std::uint64_t>(group.size(), kMaxU32) * 180);
            // The schema is built from this group's own position ids, so it differs between the
            // groups of a section. Writing and parsing it again turns it into the ordered JSON
            // type of the option.
            if (inputs.provider == providers::ProviderType::Local)
                job.request.options.response_format = nlohmann::ordered_json::parse(
                    playbook_findings_schema(playbook::group_position_ids(group, plan)).dump());
            job.index = saturate(std::uint64_t{section_idx} * group_count + group_idx);
            job.total = total;
            out.jobs.push_back(std::move(job));
            // Grows in step with jobs, so the entry at a given place tells which section and group
            // the job at that place belongs to.
            out.pairs.emplace_back(section_idx, static_cast<std::uint32_t>(group_idx));
        }
    }
    return out;
}

} // namespace ostrel::batch
