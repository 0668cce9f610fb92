/*
 * Drives the jobs through one loop on the calling thread, where each answer becomes a
 * SectionOutcome, goes to the sink, and is then moved into the run's results. The stop token is
 * read before and right after the call, so an answer that arrives after a Stop is discarded even
 * if it succeeded. Each job is used up as the loop goes: its request by the call, its heading path
 * by the append.
 */
#include "ostrels/batch/orchestrator.hpp"

#include <chrono>
#include <stop_token>

#include "util/log.hpp"

namespace ostrel::batch {
namespace {

auto logger() { return log::get("ostrel_lib::ostrels::batch::orchestrator"); }

} // namespace

bool stopped_at_output_limit(const std::optional<std::string>& stop_reason)
{
    return stop_reason && (*stop_reason == "max_tokens" || *stop_reason == "model_context_window_exceeded");
}

SectionCallRun run_section_call(std::vector<SectionJob> jobs, providers::LLMProvider& provider, BatchEventSink& sink,
                                std::stop_token stop, CutOffAnswers cut_off)
{
    SectionCallRun run;
    run.results.reserve(jobs.size());
    auto log = logger();
    for (auto& job : jobs) {
        if (stop.stop_requested()) {
            run.cancelled = true;
            break;
        }
        const auto started = std::chrono::steady_clock::now();
        // Widened before adding, so a 32-bit index at its maximum cannot wrap to 0. Logs count
        // from 1, the sink from 0.
        const std::uint64_t number = std::uint64_t{job.index} + 1;
        if (log->should_log(spdlog::level::debug))
            log->debug("[batch-perf] section {}/{} start", number, job.total);
        sink.on_progress(job.index, job.total);

        auto answer = provider.complete(std::move(job.request), stop);
        if (stop.stop_requested()) {
            // Stopped while the call ran: its transfer was ended, and nothing it gave back counts.
            log->info("[batch] section {}/{} stopped by the user during its call", number, job.total);
            run.cancelled = true;
            break;
        }
        SectionOutcome outcome;
        if (!answer) {
            outcome = SectionOutcome::failed(answer.error().message());
        } else if (cut_off == CutOffAnswers::CountAsFailed && stopped_at_output_limit(answer->stop_reason)) {
            log->warn("[batch] section {}/{} cut off at the output limit; reported as failed", number, job.total);
            outcome = SectionOutcome::failed(kCutOffMessage);
        } else {
            // With CutOffAnswers::Accept a cut-off answer lands here too, its text kept as a
            // success.
            outcome = SectionOutcome::succeeded(std::move(answer->content));
        }

        // The sink and the debug record both read the outcome, so the move into the results must
        // stay last.
        sink.on_chunk_result(job.index, job.total, outcome);
        if (log->should_log(spdlog::level::debug)) {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            log->debug("[batch-perf] section {}/{} done in {} ms (raw {} bytes)", number, job.total, elapsed.count(),
                       outcome.ok() ? outcome.text.size() : 0);
        }
        run.results.push_back({std::move(outcome), std::move(job.heading_path), job.index, job.total});
    }
    return run;
}

} // namespace ostrel::batch
