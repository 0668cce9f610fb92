#pragma once

// The model calls of a batch run: the jobs sent to the provider one after the other, in list
// order, each announced to the page before the call and reported after it, timed, and judged.
//
// Lifecycle of one job: the stop token is read (stopped: this job and every later one are dropped
// without a call, and the run counts as cancelled); "ostrels:batch_progress"; the call, awaited;
// the outcome; "ostrels:batch_chunk_result"; the result appended. A Stop during a call ends that
// call's transfer at once: the call gets no chunk result, and the run counts as cancelled. There
// is no retry of a call here: a failed call stays failed, and the page may retry failed sections
// later.
//
// Blocks its thread for every call: run it on the blocking pool.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ostrels/batch/batch_events.hpp"
#include "ostrels/batch/section_job.hpp"
#include "providers/llm_provider.hpp"

namespace ostrel::batch {

// The message of an answer that stopped at the output limit on the ordinary road.
inline constexpr const char* kCutOffMessage = "The answer was cut off at the output limit (stop_reason max_tokens).";

// Whether a stop reason (compared exactly) says the answer stopped at the output limit.
bool stopped_at_output_limit(const std::optional<std::string>& stop_reason);

// Whether an answer that stopped at the output limit stays an answer (the Playbook Check, whose
// cut-off answers still carry findings) or becomes a failure (the ordinary road).
enum class CutOffAnswers : std::uint8_t { CountAsFailed, Accept };

struct SectionCallRun {
    std::vector<SectionResult> results; // in call order, one per call made
    bool cancelled = false;
};

// Calls every job in turn. Never fails: a provider error or (with CountAsFailed) a cut-off answer
// makes that section's outcome failed, and the next job follows. Debug records "[batch-perf]
// section N/T start" and "... done in MS ms (raw B bytes)" are formatted only when debug logging
// is on.
SectionCallRun run_section_call(std::vector<SectionJob> jobs, providers::LLMProvider& provider, BatchEventSink& sink,
                                std::stop_token stop, CutOffAnswers cut_off);

} // namespace ostrel::batch
