/*
 * Writes an outcome as a JSON object whose keys keep the order of the assignments below.
 */
#include "ostrels/batch/batch_run_result.hpp"

namespace ostrel::batch {

nlohmann::ordered_json to_json(const BatchRunResult& result)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["content"] = result.content;
    out["output_type"] = output_type_name(result.output_type);
    out["failed_sections"] = result.failed_sections;
    out["cancelled"] = result.cancelled;
    // A cancelled run has no token, so its object goes without this key.
    if (result.retry)
        out["retry"] = to_json(*result.retry);
    out["cut_off"] = result.cut_off;
    return out;
}

} // namespace ostrel::batch
