#pragma once

// The outcome of a batch run or of its retry, as the batch commands answer it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ostrels/batch/retry_state.hpp"
#include "ostrels/output_config.hpp"

namespace ostrel::batch {

struct BatchRunResult {
    std::string content; // the merged result; empty when the run was cancelled
    std::vector<std::uint32_t> failed_sections;
    std::optional<BatchRetryState> retry; // none when no section failed
    bool cancelled = false;
    bool cut_off = false; // the merged answer stopped at the output limit
    OutputType output_type = OutputType::Text;

    bool operator==(const BatchRunResult&) const = default;
};

// {"content", "output_type", "failed_sections", "cancelled", "retry" (left out when there is no
// token), "cut_off"}.
nlohmann::ordered_json to_json(const BatchRunResult& result);

} // namespace ostrel::batch
