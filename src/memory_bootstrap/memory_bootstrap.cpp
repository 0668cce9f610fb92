/*
 * Asks a model for a document's memory block and stores the answer, replacing the values already
 * there, where the import only fills gaps. Up to the model call it works on the first snapshot and
 * tolerates front matter that does not parse; afterwards it works on the second, whose front
 * matter must be readable because it is written back. The details for the page are built from the
 * merged block, but returned only once the write has succeeded.
 */
#include "memory_bootstrap/memory_bootstrap.hpp"

#include <future>
#include <memory>
#include <stop_token>

#include "document_memory/memory_json.hpp"
#include "documents/document_details.hpp"
#include "documents/log_targets.hpp"
#include "filesystem/atomic_write.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "filesystem/write_guard.hpp"
#include "memory_bootstrap/classification_call.hpp"
#include "prompts/prompt_registry.hpp"
#include "providers/provider_factory.hpp"
#include "runtime/runtime.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::document_memory {

using providers::CompletionResponse;

Result<documents::DocumentMemoryDetails> bootstrap_document_memory(const MemoryBootstrapRequest& request,
                                                                   const MemoryBootstrapServices& services,
                                                                   const MemoryBootstrapOptions& options)
{
    const std::filesystem::path file{request.path};
    // Before anything is read: a document the user may not write is never sent to a model.
    OSTREL_TRY_VOID(services.guard.check_write_allowed(file));
    const FileSnapshot first = OSTREL_TRY(read_document_text(file, "Failed to read file: "));

    // A front matter that does not read is no reason not to classify: the whole text goes.
    auto parsed = parse_frontmatter(first.bytes);
    // `body` points into `parsed` or `first`, and `excerpt` into the same text, so both locals
    // must stay alive and unchanged until the prompt is rendered.
    const std::string_view body = parsed ? std::string_view(parsed->body) : std::string_view(first.bytes);
    const std::string_view excerpt = first_chars(body, kClassificationExcerptChars);
    // Only the excerpt is tested: a body that opens with 3000 spaces counts as empty whatever
    // follows them. The import treats the same case as success.
    if (trim_white_space(excerpt).empty())
        return fail("Document is empty");

    auto prompt = OSTREL_TRY(render_classification_prompt(services.prompts, excerpt));

    auto provider = OSTREL_TRY(providers::create_provider(request.provider, request.auth_token, &services.db,
                                                          services.app));
    const CompletionResponse answer = OSTREL_TRY(classify_within(
        services.app, std::move(provider),
        classification_request(std::move(prompt), request.provider), options.time_limit));
    auto reply = parse_memory_json(answer.content);
    if (!reply)
        return fail("Invalid classification response: ", reply.error().message());

    // Read again: what was saved while the model worked is what gets the new block.
    const FileSnapshot second = OSTREL_TRY(read_document_text(file, "Failed to re-read file: "));
    // Text without front matter gets a new one here. A fenced one that does not read ends the run,
    // so its properties are not replaced by fresh ones.
    auto [frontmatter, rest] = OSTREL_TRY(documents::load_or_create_frontmatter(second.bytes, request.path));
    // The stored block goes in as the base although the reply wins; the flag is the only
    // difference from the import's merge.
    auto outcome = documents::apply_classification_reply(*reply, frontmatter.ostrel.value_or(DocumentMemoryBlock{}),
                                                         /*keep_existing=*/false);
    // When the reply has no summary either, the absent one simply stays absent.
    if (!frontmatter.summary)
        frontmatter.summary = std::move(outcome.summary);
    // A reference into `outcome`, from which only the summary may have been moved, so the block is
    // still whole for both copies below.
    const DocumentMemoryBlock& block = outcome.block;
    documents::DocumentMemoryDetails details{block.document_type, block.language, block.tone, block.constraints,
                                             block.focus};
    if (documents::is_empty_memory_block(block))
        frontmatter.ostrel.reset();
    else
        frontmatter.ostrel = block;
    // Must come before compose_document, which turns the front matter into the text to write. It
    // is set even when the reply repeats the stored values.
    frontmatter.modified = now_utc();
    const std::string composed = OSTREL_TRY(compose_document(frontmatter, rest));

    // The text is already composed, so a change made to the file in this hook is not in it and has
    // to be caught by the stamp.
    if (options.before_write)
        options.before_write();
    OSTREL_TRY_VOID(format_write_error(replace_file_atomically(file, composed, TargetExpectation::of(second))));
    log::get(std::string(documents::kDocumentDetailsLogTarget))
        ->info("[DocumentDetails] Memory bootstrap complete for: {}", request.path);
    return details;
}

} // namespace ostrel::document_memory
