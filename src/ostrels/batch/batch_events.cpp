#include "ostrels/batch/batch_events.hpp"

#include <exception>

#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel::batch {
namespace {

auto logger() { return log::get("ostrel_lib::ostrels::batch::orchestrator"); }

} // namespace

nlohmann::ordered_json batch_progress_payload(const std::string& execution_id, std::uint32_t index, std::uint32_t total)
{
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["execution_id"] = execution_id;
    payload["index"] = index;
    payload["total"] = total;
    return payload;
}

nlohmann::ordered_json batch_chunk_result_payload(const std::string& execution_id, std::uint32_t index,
                                                  std::uint32_t total, const SectionOutcome& outcome)
{
    nlohmann::ordered_json payload = batch_progress_payload(execution_id, index, total);
    payload[outcome.ok() ? "raw" : "error"] = outcome.text;
    return payload;
}

void BatchEventSink::on_progress(std::uint32_t index, std::uint32_t total)
{
    send(kBatchProgressEvent, batch_progress_payload(m_execution_id, index, total));
}

void BatchEventSink::on_chunk_result(std::uint32_t index, std::uint32_t total, const SectionOutcome& outcome)
{
    send(kBatchChunkResultEvent, batch_chunk_result_payload(m_execution_id, index, total, outcome));
}

void BatchEventSink::send(const char* event, const nlohmann::ordered_json& payload)
{
    // A page that cannot take the event (a closed stream, an answer the JSON writer refuses) must
    // not fail the run: the command's result still carries every section's outcome.
    try {
        m_app.emit(event, payload);
    } catch (const std::exception& error) {
        logger()->debug("[batch] event {} not sent: {}", event, error.what());
    }
}

} // namespace ostrel::batch
