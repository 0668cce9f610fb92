#include "document_memory/bootstrap/memory_bootstrap.hpp"

#include <future>
#include <memory>
#include <stop_token>

#include "document_memory/memory_json.hpp"
#include "documents/document_details.hpp"
#include "documents/log_targets.hpp"
#include "filesystem/atomic_write.hpp"
#include "filesystem/frontmatter_document.hpp"
#include "filesystem/write_guard.hpp"
#include "prompts/prompt_registry.hpp"
#include "providers/provider_factory.hpp"
#include "runtime/runtime.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::document_memory {
namespace {

using providers::CompletionRequest;
using providers::CompletionResponse;

// The whole file as UTF-8 text with the stamp of that version, or `context` + the cause.
Result<FileSnapshot> read_text(const std::filesystem::path& path, std::string_view context)
{
    auto snapshot = read_file_snapshot(path);
    if (!snapshot)
        return fail(context, snapshot.error().message());
    if (!utf8::is_valid(snapshot->bytes))
        return fail(context, "stream did not contain valid UTF-8");
    return snapshot;
}

// The first `limit` characters of `text`.
std::string_view first_chars(std::string_view text, std::size_t limit)
{
    std::size_t pos = 0;
    for (std::size_t count = 0; count < limit && pos < text.size(); ++count)
        pos += std::max<std::size_t>(utf8::decode_at(text, pos).length, 1);
    return text.substr(0, pos);
}

CompletionRequest classification_request(std::string system, std::string user, providers::ProviderType provider)
{
    CompletionRequest request;
    request.messages.push_back(providers::ChatMessage{"user", std::move(user), {}});
    request.options.system = std::move(system);
    if (provider == providers::ProviderType::Cloud)
        request.options.model_mode = "fast";
    request.options.max_tokens = 300;
    request.options.temperature = 0.1F;
    request.options.workload_kind = providers::WorkloadKind::BatchTransform;
    return request;
}

// The call runs on the blocking pool; when the limit passes first it is stopped and left to end
// there on its own (the task keeps the provider alive until then).
Result<CompletionResponse> classify_within(App& app, std::shared_ptr<providers::LLMProvider> provider,
                                           CompletionRequest request, std::chrono::milliseconds limit)
{
    struct Call {
        std::stop_source stop;
        std::promise<Result<CompletionResponse>> answer;
    };
    auto call = std::make_shared<Call>();
    auto answer = call->answer.get_future();
    app.runtime().spawn_blocking([call, provider = std::move(provider), request = std::move(request)]() mutable {
        call->answer.set_value(provider->complete(std::move(request), call->stop.get_token()));
    });
    if (answer.wait_for(limit) != std::future_status::ready) {
        call->stop.request_stop();
        return fail("Classification timed out");
    }
    auto response = answer.get();
    if (!response)
        return fail("Classification failed: ", response.error().message());
    return response;
}

} // namespace

Result<documents::DocumentMemoryDetails> bootstrap_document_memory(const MemoryBootstrapRequest& request,
                                                                   const MemoryBootstrapServices& services,
                                                                   const MemoryBootstrapOptions& options)
{
    const std::filesystem::path file{request.path};
    // Before anything is read: a document the user may not write is never sent to a model.
    OSTREL_TRY_VOID(services.guard.check_write_allowed(file));
    const FileSnapshot first = OSTREL_TRY(read_text(file, "Failed to read file: "));

    // A front matter that does not read is no reason not to classify: the whole text goes.
    auto parsed = parse_frontmatter(first.bytes);
    const std::string_view body = parsed ? std::string_view(parsed->body) : std::string_view(first.bytes);
    const std::string_view excerpt = first_chars(body, kClassificationExcerptChars);
    if (trim_white_space(excerpt).empty())
        return fail("Document is empty");

    const templates::Value variables = {{"content", std::string(excerpt)}};
    auto system = services.prompts.render_prompt_system(prompts::PromptId::BootstrapMemory, variables);
    if (!system)
        return fail("Failed to render system prompt: ", system.error().message());
    auto user = services.prompts.render_prompt_user(prompts::PromptId::BootstrapMemory, variables);
    if (!user)
        return fail("Failed to render user prompt: ", user.error().message());
    if (!*user)
        return fail("bootstrap-memory prompt has no user template");

    auto provider = OSTREL_TRY(providers::create_provider(request.provider, request.auth_token, &services.db,
                                                          services.app));
    const CompletionResponse answer = OSTREL_TRY(classify_within(
        services.app, std::move(provider),
        classification_request(std::move(*system), std::move(**user), request.provider), options.time_limit));
    auto reply = parse_memory_json(answer.content);
    if (!reply)
        return fail("Invalid classification response: ", reply.error().message());

    // Read again: what was saved while the model worked is what gets the new block.
    const FileSnapshot second = OSTREL_TRY(read_text(file, "Failed to re-read file: "));
    auto [frontmatter, rest] = OSTREL_TRY(documents::load_or_create_frontmatter(second.bytes, request.path));
    auto outcome = documents::apply_classification_reply(*reply, frontmatter.ostrel.value_or(DocumentMemoryBlock{}),
                                                         /*keep_existing=*/false);
    if (!frontmatter.summary)
        frontmatter.summary = std::move(outcome.summary);
    const DocumentMemoryBlock& block = outcome.block;
    documents::DocumentMemoryDetails details{block.document_type, block.language, block.tone, block.constraints,
                                             block.focus};
    if (documents::is_empty_memory_block(block))
        frontmatter.ostrel.reset();
    else
        frontmatter.ostrel = block;
    frontmatter.modified = now_utc();
    const std::string composed = OSTREL_TRY(compose_document(frontmatter, rest));

    if (options.before_write)
        options.before_write();
    OSTREL_TRY_VOID(format_write_error(replace_file_atomically(file, composed, TargetExpectation::of(second))));
    log::get(std::string(documents::kDocumentDetailsLogTarget))
        ->info("[DocumentDetails] Memory bootstrap complete for: {}", request.path);
    return details;
}

} // namespace ostrel::document_memory
