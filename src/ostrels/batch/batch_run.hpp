#pragma once

// A batch run: one recipe over a document too large for one model call, cut into sections that
// are called one at a time and merged into one result, and the retry of its failed sections.
//
// Lifecycle of a run: nothing outlives it but the retry token it hands back. Its cancel flag is
// registered under the execution id right after the provider is made and cleared on every way
// out (by the registration's destructor, or earlier: on the ordinary road right after the section
// calls, so the merge runs with the flag cleared). A registration is the run's own: a second run
// under the same id gets a flag of its own, a cancel reaches both, and the first to end clears
// only its own.
//
// Everything here blocks its thread (the token ratio, Pass 0, every call, the merge, the playbook
// file): the commands run it on the blocking pool.

#include <memory>
#include <optional>
#include <string>

#include "ostrels/batch/batch_run_result.hpp"
#include "ostrels/batch/retry_state.hpp"
#include "ostrels/execution_context.hpp"
#include "util/result.hpp"

namespace ostrel {

class App;
class CancelRegistry;
class Database;
class OstrelRegistry;

namespace prompts {
class PromptRegistry;
}
namespace trust {
class TrustRegistry;
}

namespace batch {

struct RetryTokenKey;

// The shared services a batch run uses.
struct BatchServices {
    App& app;
    Database& db;
    const OstrelRegistry& registry;
    const prompts::PromptRegistry& prompts;
    CancelRegistry& cancels;
    trust::TrustRegistry& trust;
    const RetryTokenKey& token_key; // signs the retry tokens
};

struct BatchRunRequest {
    std::string execution_id;
    std::string ostrel_id;
    ExecutionContext context;
    std::string provider; // "local" or "cloud"
    std::optional<std::string> auth_token;
};

// The whole run: a `BatchRunResult` (its token signed), or the error text the
// page shows.
Result<BatchRunResult> run_batch(const BatchServices& services, BatchRunRequest request);

struct BatchRetryRequest {
    std::string execution_id;
    ExecutionContext context;
    std::string provider;
    BatchRetryState token;
    std::optional<std::string> auth_token;
};

// The failed sections of a token run again and merged with the kept ones, after the token's
// signature and everything the run depended on were checked. A new signed token when sections
// fail again.
Result<BatchRunResult> retry_batch(const BatchServices& services, BatchRetryRequest request);

} // namespace batch
} // namespace ostrel
