#pragma once

// What a merge of section answers gives.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::batch {

struct MergeOutcome {
    std::string content;
    std::vector<std::uint32_t> failed_sections; // ascending
    bool cut_off = false; // the merged answer stopped at the output limit and was kept

    bool operator==(const MergeOutcome&) const = default;
};

// The error of a merge that has no usable section answer.
inline constexpr const char* kNothingToMerge = "Every section failed to produce a usable result \u2014 nothing to merge.";

} // namespace ostrel::batch
