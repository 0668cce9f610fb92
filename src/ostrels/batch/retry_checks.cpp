/*
 * Decides whether a signed retry token still fits the present recipe, playbook, document and
 * provider, and cuts the document again when it does. check_batch_retry runs the checks in a fixed
 * order and returns at the first that fails. check_playbook joins in only for a recipe with
 * playbook verdicts, and names_every_section_once has the last word on the indices.
 */
#include "ostrels/batch/retry_checks.hpp"

#include <algorithm>

#include "filesystem/document_hash.hpp"

namespace ostrel::batch {
namespace {

Result<void> check_playbook(const BatchRetryState& token, const RetryInputs& inputs)
{
    if (!token.playbook)
        return fail(retry_error::kPlaybookCannotRetry);
    // Loaded before the group size is asked for, because largest_group_size may be called only
    // after the load.
    const std::string hash = OSTREL_TRY(inputs.load_approved_playbook(token.playbook->path));
    if (hash != token.playbook->hash)
        return fail(retry_error::kPlaybookChanged);
    if (inputs.largest_group_size() != token.playbook->group_size)
        return fail(retry_error::kGroupedDifferently);
    return ok();
}

// A token whose indices name a section twice (and so another never) would run one section twice
// and report the result as complete; the signature makes such a token unlikely, this makes it
// impossible.
bool names_every_section_once(const BatchRetryState& token, std::size_t section_count)
{
    std::vector<bool> named(section_count, false);
    // Claims an index once and refuses it when out of range or already claimed. With three
    // sections, failed {1} and preserved {0, 2} pass, while preserved {0, 0} stops at the second
    // 0.
    auto name = [&](std::uint32_t index) {
        if (index >= section_count || named[index])
            return false;
        named[index] = true;
        return true;
    };
    return std::all_of(token.failed.begin(), token.failed.end(), name) &&
           std::all_of(token.preserved.begin(), token.preserved.end(),
                       [&](const PreservedSection& section) { return name(section.index); }) &&
           std::all_of(named.begin(), named.end(), [](bool seen) { return seen; });
}

} // namespace

Result<RetrySections> check_batch_retry(const BatchRetryState& token, const RetryTokenKey& key,
                                        const RetryInputs& inputs)
{
    // Comes first because the later steps hand the token's recipe id and playbook path to the
    // callbacks.
    if (!retry_state_signature_holds(token, key))
        return fail(retry_error::kCannotRetry);

    const OutputType output_type = OSTREL_TRY(inputs.find_recipe(token.ostrel_id));
    if (output_type == OutputType::PlaybookVerdicts)
        OSTREL_TRY_VOID(check_playbook(token, inputs));

    if (compute_content_hash(inputs.document_text) != token.content_hash)
        return fail(retry_error::kDocumentChanged);

    const std::uint32_t ratio =
        std::clamp(token.token_ratio_permille.value_or(kDefaultTokenRatioPermille), kDefaultTokenRatioPermille,
                   kMaxTokenRatioPermille);
    if (OSTREL_TRY(inputs.section_target(ratio)) != token.chunk_target)
        return fail(retry_error::kContextWindowChanged);

    std::vector<BatchSection> sections = chunk_document_sections(inputs.document_text, token.chunk_target);
    if (sections.size() != token.failed.size() + token.preserved.size())
        return fail(retry_error::kSplitChanged);
    // Gives a bad failed index its own sentence. A preserved index out of range is caught by the
    // next check instead, with the general one.
    for (std::uint32_t index : token.failed)
        if (index >= sections.size())
            return fail("Cannot retry section ", index, ": it is out of range for this document.");
    if (!names_every_section_once(token, sections.size()))
        return fail(retry_error::kCannotRetry);
    return RetrySections{std::move(sections), ratio};
}

} // namespace ostrel::batch
