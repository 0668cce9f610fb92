#pragma once

// The two events of a batch run, sent to every page: "ostrels:batch_progress" just before each
// model call and "ostrels:batch_chunk_result" just after it, in job order, from the run's task.
// Runs with different execution ids interleave their events; the page tells them apart by
// "execution_id". An event that cannot be sent is dropped: the run goes on as if it had been sent.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "ostrels/batch/section_outcome.hpp"

namespace ostrel {
class App;
}

namespace ostrel::batch {

inline constexpr const char* kBatchProgressEvent = "ostrels:batch_progress";
inline constexpr const char* kBatchChunkResultEvent = "ostrels:batch_chunk_result";

// {"execution_id", "index", "total"}.
nlohmann::ordered_json batch_progress_payload(const std::string& execution_id, std::uint32_t index, std::uint32_t total);

// {"execution_id", "index", "total", then "raw" when the call succeeded or "error" when it failed}.
nlohmann::ordered_json batch_chunk_result_payload(const std::string& execution_id, std::uint32_t index,
                                                  std::uint32_t total, const SectionOutcome& outcome);

// The sender of one run's events. Keeps a reference to the application, which outlives every run.
class BatchEventSink {
public:
    BatchEventSink(App& app, std::string execution_id) : m_app(app), m_execution_id(std::move(execution_id)) {}

    const std::string& execution_id() const { return m_execution_id; }

    // Job `index` of `total` is about to be called (index from 0 as it is).
    void on_progress(std::uint32_t index, std::uint32_t total);
    // Job `index` of `total` gave `outcome`.
    void on_chunk_result(std::uint32_t index, std::uint32_t total, const SectionOutcome& outcome);

private:
    void send(const char* event, const nlohmann::ordered_json& payload);

    App& m_app;
    std::string m_execution_id;
};

} // namespace ostrel::batch
