#pragma once

// One model call of a batch run and what it gave. The jobs are built before any call is made
// (section_jobs.hpp) and called one after the other (orchestrator.hpp).

#include <cstdint>
#include <string>
#include <vector>

#include "ostrels/batch/section_outcome.hpp"
#include "providers/llm_provider.hpp"

namespace ostrel::batch {

struct SectionJob {
    std::vector<std::string> heading_path; // copied into the result
    providers::CompletionRequest request;
    std::uint32_t index = 0; // the call's index as the page sees it, from 0
    std::uint32_t total = 0; // the number of calls of the run as the page sees it

    bool operator==(const SectionJob&) const = default;
};

struct SectionResult {
    SectionOutcome outcome;
    std::vector<std::string> heading_path;
    std::uint32_t index = 0;
    std::uint32_t total = 0;

    bool operator==(const SectionResult&) const = default;
};

} // namespace ostrel::batch
