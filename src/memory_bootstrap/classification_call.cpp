/*
 * Turns a document into one bounded model call, with failures handed back as `Result` errors. File
 * text is checked as UTF-8 and can be cut to its first characters; an excerpt fills the system and
 * user templates, and that pair becomes a request. The request then runs on a blocking task while
 * the calling thread waits up to a limit.
 */
#include "memory_bootstrap/classification_call.hpp"

#include <algorithm>
#include <future>
#include <stop_token>

#include "prompts/prompt_registry.hpp"
#include "runtime/runtime.hpp"
#include "shell/app.hpp"
#include "util/utf8.hpp"

namespace ostrel::document_memory {

using providers::CompletionRequest;
using providers::CompletionResponse;

Result<FileSnapshot> read_document_text(const std::filesystem::path& path, std::string_view context)
{
    auto snapshot = read_file_snapshot(path);
    if (!snapshot)
        return fail(context, snapshot.error().message());
    // The whole file is checked, so one bad byte refuses it even far beyond any excerpt.
    if (!utf8::is_valid(snapshot->bytes))
        return fail(context, "stream did not contain valid UTF-8");
    return snapshot;
}

std::string_view first_chars(std::string_view text, std::size_t limit)
{
    std::size_t pos = 0;
    // Counts code points, not bytes: "aéb" with limit 2 moves `pos` 0, 1, 3 and returns three
    // bytes. The minimum step of 1 keeps the loop advancing.
    for (std::size_t count = 0; count < limit && pos < text.size(); ++count)
        pos += std::max<std::size_t>(utf8::decode_at(text, pos).length, 1);
    return text.substr(0, pos);
}

Result<ClassificationPrompt> render_classification_prompt(const prompts::PromptRegistry& prompts, std::string_view excerpt)
{
    const handlebars::Value variables = {{"content", std::string(excerpt)}};
    auto system = prompts.render_prompt_system(prompts::PromptId::BootstrapMemory, variables);
    if (!system)
        return fail("Failed to render system prompt: ", system.error().message());
    auto user = prompts.render_prompt_user(prompts::PromptId::BootstrapMemory, variables);
    if (!user)
        return fail("Failed to render user prompt: ", user.error().message());
    // Rendering can succeed yet yield no user text, hence this second check and the double
    // dereference below.
    if (!*user)
        return fail("bootstrap-memory prompt has no user template");
    return ClassificationPrompt{std::move(*system), std::move(**user)};
}

CompletionRequest classification_request(ClassificationPrompt prompt, providers::ProviderType provider)
{
    CompletionRequest request;
    request.messages.push_back(providers::ChatMessage{"user", std::move(prompt.user), {}});
    request.options.system = std::move(prompt.system);
    if (provider == providers::ProviderType::Cloud)
        request.options.model_mode = "fast";
    request.options.max_tokens = 300;
    request.options.temperature = 0.1F;
    request.options.workload_kind = providers::WorkloadKind::BatchTransform;
    return request;
}

Result<CompletionResponse> classify_within(App& app, std::shared_ptr<providers::LLMProvider> provider,
                                           CompletionRequest request, std::chrono::milliseconds limit)
{
    struct Call {
        std::stop_source stop;
        std::promise<Result<CompletionResponse>> answer;
    };
    // Shared with the task, which may outlive this function after a timeout and still needs the
    // promise and stop source.
    auto call = std::make_shared<Call>();
    auto answer = call->answer.get_future();
    app.runtime().spawn_blocking([call, provider = std::move(provider), request = std::move(request)]() mutable {
        call->answer.set_value(provider->complete(std::move(request), call->stop.get_token()));
    });
    // The limit includes any time the task spends waiting to start. Stopping is only a request; a
    // late answer goes unread.
    if (answer.wait_for(limit) != std::future_status::ready) {
        call->stop.request_stop();
        return fail("Classification timed out");
    }
    auto response = answer.get();
    if (!response)
        return fail("Classification failed: ", response.error().message());
    return response;
}

} // namespace ostrel::document_memory
