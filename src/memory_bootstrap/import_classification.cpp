/*
 * Takes an imported document through one pass that ends at the first failure or at the first sign
 * that there is nothing to do. The first snapshot serves only to choose the excerpt. The second
 * supplies the front matter, the body and the stamp that the write is checked against, so nothing
 * of the first may reach the merge.
 */
#include "memory_bootstrap/import_classification.hpp"

#include "document_memory/memory_json.hpp"
#include "documents/document_details.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "filesystem/write_guard.hpp"
#include "memory_bootstrap/classification_call.hpp"
#include "providers/provider_factory.hpp"
#include "util/log.hpp"
#include "util/text.hpp"
#include "util/white_space.hpp"

namespace ostrel::document_memory {

namespace {

auto logger() { return log::get(std::string(kImportClassificationLogTarget)); }

} // namespace

Result<void> classify_imported_document(const std::string& path, const std::optional<std::string>& auth_token,
                                        const ImportClassificationServices& services,
                                        const ImportClassificationOptions& options)
{
    const std::filesystem::path file{path};
    OSTREL_TRY_VOID(services.guard.check_write_allowed(file));
    const FileSnapshot first = OSTREL_TRY(read_document_text(file, "Failed to read file: "));
    const ParsedDocument parsed = OSTREL_TRY(parse_frontmatter(first.bytes));
    // Only the tone counts: a block with a type and language but no tone still goes to the model,
    // and the merge then keeps those two.
    if (parsed.frontmatter.ostrel && parsed.frontmatter.ostrel->tone)
        return ok(); // classified by a model before
    // A view into `parsed.body`, so `parsed` must live until the prompt is rendered. The limit
    // counts characters, not bytes: 2000 two-byte letters go whole, as 4000 bytes.
    const std::string_view excerpt = first_chars(parsed.body, kImportExcerptChars);
    if (trim_white_space(excerpt).empty())
        return ok();

    auto prompt = OSTREL_TRY(render_classification_prompt(services.prompts, excerpt));
    // Made only after the tone and blank checks, so a document with nothing to do succeeds even
    // without a token.
    auto provider = OSTREL_TRY(providers::create_provider(providers::ProviderType::Cloud, auth_token, nullptr, services.app));
    const auto answer = OSTREL_TRY(classify_within(services.app, std::move(provider),
                                                   classification_request(std::move(prompt), providers::ProviderType::Cloud),
                                                   options.time_limit));
    // With no tone stored, a later call asks the model again.
    auto reply = parse_memory_json(answer.content);
    if (!reply) {
        logger()->warn("[Import] Layer 2 classification response was not valid JSON: {}", reply.error().message());
        return ok();
    }

    // From here on only the second reading counts: what was saved while the model answered stays.
    const FileSnapshot second = OSTREL_TRY(read_document_text(file, "Failed to re-read file: "));
    // Not OSTREL_TRY, as at the first parse: the text did parse before the call, so a failure here
    // comes from an edit made meanwhile and is only logged.
    auto reread = parse_frontmatter(second.bytes);
    if (!reread) {
        logger()->warn("[Import] Frontmatter no longer parses; classification skipped");
        return ok();
    }
    DocumentFrontmatter frontmatter = std::move(reread->frontmatter);
    // A tone saved while the model answered is not tested for again; `keep_existing` is what makes
    // it win over the reply.
    auto outcome = documents::apply_classification_reply(*reply, frontmatter.ostrel.value_or(DocumentMemoryBlock{}),
                                                         /*keep_existing=*/true);
    if (!frontmatter.summary && outcome.summary)
        frontmatter.summary = std::move(outcome.summary);
    if (documents::is_empty_memory_block(outcome.block))
        frontmatter.ostrel.reset();
    else
        frontmatter.ostrel = std::move(outcome.block);
    const std::string composed = OSTREL_TRY(compose_document(frontmatter, reread->body));

    if (options.before_write)
        options.before_write();
    // The stamp must be the second snapshot's. With the first one's, a save made during the model
    // call would fail the write although its text is already merged.
    OSTREL_TRY_VOID(format_write_error(replace_file_atomically(file, composed, TargetExpectation::of(second))));
    logger()->info("[Import] Layer 2 classification complete for: {}", path);
    return ok();
}

} // namespace ostrel::document_memory
