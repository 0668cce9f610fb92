/*
 * Starts a batch run, retries one and passes on a cancel, tied together by the execution id that
 * the caller sends. Run and retry collect their services through one helper, fill a request from
 * the arguments and wait for the work on the blocking pool. The cancel registry is handed to both
 * and is also what the cancel command writes to, so a cancel can reach work that is still going
 * on.
 */
#include "commands/ostrel_batch.hpp"

#include "database/database.hpp"
#include "ostrels/batch/batch_run.hpp"
#include "ostrels/batch/retry_token_mac.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "prompts/prompt_registry.hpp"
#include "runtime/cancel_registry.hpp"
#include "runtime/runtime.hpp"
#include "trust/trust_registry.hpp"
#include "util/log.hpp"

namespace ostrel {
namespace {

using batch::BatchRetryRequest;
using batch::BatchRunRequest;
using batch::BatchServices;

// The services in the order of the command's keys; the retry-token key is the installation's.
template <class Body>
Result<nlohmann::ordered_json> with_batch_services(CommandCall& call, Body body)
{
    // The first lookup that fails ends the command, so when several services are missing this
    // order decides which error the caller sees.
    auto db = OSTREL_TRY(call.require<Database>("db"));
    auto registry = OSTREL_TRY(call.require<OstrelRegistry>("registry"));
    auto prompts = OSTREL_TRY(call.require<prompts::PromptRegistry>("prompts"));
    auto cancels = OSTREL_TRY(call.require<CancelRegistry>("cancelRegistry"));
    auto trust = OSTREL_TRY(call.require<trust::TrustRegistry>("trust"));
    auto key = OSTREL_TRY(call.require<batch::RetryTokenKey>("retryTokenKey"));
    // Filled by position, so the list must follow the field order of BatchServices. The handles
    // above live until `body` returns; a body must therefore leave no work behind that still uses
    // `services`.
    const BatchServices services{call.app(), *db, *registry, *prompts, *cancels, *trust, *key};
    return body(services);
}

} // namespace

void bind_ostrel_batch_commands(CommandHandlers& handlers)
{
    handlers.bind("execute_ostrel_batch", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        return with_batch_services(call, [&](const BatchServices& services) -> Result<nlohmann::ordered_json> {
            BatchRunRequest request;
            // The arguments are all read before anything goes to the pool, so a missing or
            // undecodable one fails the command without starting a run.
            request.execution_id = OSTREL_TRY(call.arg<std::string>("executionId"));
            request.ostrel_id = OSTREL_TRY(call.arg<std::string>("ostrelId"));
            request.context = OSTREL_TRY(call.arg<ExecutionContext>("context"));
            request.provider = OSTREL_TRY(call.arg<std::string>("provider"));
            request.auth_token = OSTREL_TRY(call.optional_arg<std::string>("authToken"));
            // The handler needs the outcome here, so `request` and `services`, captured by
            // reference, are still alive while the task uses them. The task moves `request` away;
            // it must not be read after this call.
            auto result = OSTREL_TRY(services.app.runtime().run_blocking(
                [&] { return batch::run_batch(services, std::move(request)); }));
            return to_json(result);
        });
    });

    handlers.bind("retry_ostrel_batch", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        return with_batch_services(call, [&](const BatchServices& services) -> Result<nlohmann::ordered_json> {
            BatchRetryRequest request;
            request.execution_id = OSTREL_TRY(call.arg<std::string>("executionId"));
            request.context = OSTREL_TRY(call.arg<ExecutionContext>("context"));
            request.provider = OSTREL_TRY(call.arg<std::string>("provider"));
            // The handler reads no recipe id for a retry: what to repeat has to come from this
            // state, which the caller sends back.
            request.token = OSTREL_TRY(call.arg<batch::BatchRetryState>("retryState"));
            request.auth_token = OSTREL_TRY(call.optional_arg<std::string>("authToken"));
            auto result = OSTREL_TRY(services.app.runtime().run_blocking(
                [&] { return batch::retry_batch(services, std::move(request)); }));
            return to_json(result);
        });
    });

    // Reaches every run registered under the id; an id without one changes nothing.
    handlers.bind("cancel_ostrel_batch", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        // Fetched directly and not through with_batch_services, so a cancel does not depend on the
        // database, the prompts or the retry-token key being there.
        auto cancels = OSTREL_TRY(call.require<CancelRegistry>("cancelRegistry"));
        auto execution_id = OSTREL_TRY(call.arg<std::string>("executionId"));
        log::get("ostrel_lib::commands::ostrels")->info("cancel_ostrel_batch: {}", execution_id);
        cancels->request_cancellation(execution_id);
        return nullptr;
    });
}

} // namespace ostrel
