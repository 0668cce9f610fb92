#pragma once

// The section jobs of a batch run: the recipe's prompt rendered on one section, the lines that
// tell the model which part of the document it sees, the shared head that repeats the document's
// definitions in every call, and the request parameters. Also the input of Pass 0 and the
// shared-context block rendered from its digest.
//
// Everything here is synchronous; it reads the recipe and prompt registries and nothing else.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ostrels/batch/chunker.hpp"
#include "ostrels/batch/section_job.hpp"
#include "ostrels/execution_context.hpp"
#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel {
class OstrelRegistry;
}
namespace ostrel::prompts {
class PromptRegistry;
}
namespace ostrel::playbook {
struct RunPlan;
}

namespace ostrel::batch {

// The separator of the headings of a section in its map suffix (space, U+203A, space).
inline constexpr std::string_view kHeadingPathSeparator = " \u203a ";

// The input of Pass 0: the first section and every later one under a heading that mentions
// "defin" or "interpret" (any letter case), joined with "\n\n" while their estimates stay within
// `budget`; the first is taken however large it is.
std::string pick_definition_sections(const std::vector<BatchSection>& sections, std::uint32_t budget);

// The shared-context block: the system template of "batch-shared-context" with "digest", as
// rendered (untrimmed). Fails with the registry's render error.
Result<std::string> render_shared_context_block(const prompts::PromptRegistry& prompts, const std::string& digest);

struct ComposedPrompt {
    std::string user;
    std::optional<std::string> system;
    std::optional<std::vector<providers::SystemBlock>> system_blocks;

    bool operator==(const ComposedPrompt&) const = default;
};

// The texts of one call. The user text gets "\n\n" and the suffix when the suffix is not empty.
// Without a block the recipe's system text stays as it is. With one, the system text is the
// recipe's (end trimmed, when not blank), a blank line and the trimmed block; on the cloud it goes
// into one system block marked "ephemeral", so the service caches the prefix every call repeats,
// and there is no plain system text.
ComposedPrompt compose_section_prompt(const std::optional<std::string>& system, const std::optional<std::string>& block,
                                      providers::ProviderType provider, std::string user,
                                      const std::optional<std::string>& suffix);

// What the jobs of one run share.
struct SectionJobInputs {
    const OstrelRegistry& registry;
    const prompts::PromptRegistry& prompts;
    std::string_view ostrel_id;
    const ExecutionContext& context;
    const std::optional<std::string>& block; // the shared-context block, or none
    providers::ProviderType provider;
};

// The job of one section on the ordinary road: the recipe rendered on the section's text, the map
// suffix ("batch-map-suffix" with "index" from 1, "total", "heading_path") after the user text,
// the block in the system text. Fails with "Failed to render section N: <error>" or "Failed to
// render the batch map suffix".
Result<SectionJob> build_section_job(const SectionJobInputs& inputs, const BatchSection& section,
                                     const std::optional<nlohmann::ordered_json>& response_format);

// One block per group head, in order: "batch-playbook-head" rendered with the head, trailing white
// space removed, then (with a shared head) a blank line and the trimmed shared head. Fails with
// "Failed to render the playbook block" at the first head that does not render.
Result<std::vector<std::string>> render_playbook_blocks(const std::vector<std::string>& heads,
                                                        const prompts::PromptRegistry& prompts,
                                                        const std::optional<std::string>& shared_head);

struct PlaybookMapJobs {
    std::vector<SectionJob> jobs;
    // For each job, its (section index, group index).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
};

// The jobs of a Playbook Check for the sections at `section_indices` (in that order): one per
// section and position group, section by section, with job index i x G + g of S x G. Each group's
// head ("batch-playbook-head", then the trimmed block) is rendered once. Max tokens 400 + 180 x
// the group's size; on the local engine the findings schema of the group's short ids. Fails with
// "Failed to render the playbook block", "Section N is out of range" or a section's render error.
Result<PlaybookMapJobs> build_playbook_map_jobs(const SectionJobInputs& inputs, const std::vector<BatchSection>& sections,
                                                const std::vector<std::uint32_t>& section_indices,
                                                const playbook::RunPlan& plan, std::string_view mode);

} // namespace ostrel::batch
