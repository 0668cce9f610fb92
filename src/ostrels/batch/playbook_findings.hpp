#pragma once

// The answers of Playbook Check map calls: one call per section and position group, whose model
// was asked for {"findings": [{"position", "verdict", "quote", "reason"}, ...]}. Answers are read
// leniently (a code fence, text around the object, an answer cut off inside the array) and each
// call is classified complete, partial or failed before the merge (playbook_reduce.hpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ostrels/batch/section_outcome.hpp"
#include "playbook/run_plan.hpp"

namespace ostrel::batch {

// One entry of a call's findings as the model wrote it; a member missing or not a string reads
// as the empty text.
struct PlaybookFinding {
    std::string position; // a short id of the run plan
    std::string verdict;
    std::string quote;
    std::string reason;

    bool operator==(const PlaybookFinding&) const = default;
};

enum class FindingsStatus : std::uint8_t { Complete, Partial, Failed };

// One map call after its answer was classified.
struct PlaybookCallRecord {
    FindingsStatus status = FindingsStatus::Failed;
    std::vector<PlaybookFinding> findings; // in answer order; empty when failed
    playbook::PositionGroup group;         // indices into the plan's positions, in plan order
    std::uint32_t section = 0;

    bool operator==(const PlaybookCallRecord&) const = default;
};

// The findings of an answer read as JSON (parse_json_answer, else the text from its first "{"
// through its last "}"), an object whose "findings" is an array; none otherwise. An empty array
// is a result.
std::optional<std::vector<PlaybookFinding>> parse_findings(std::string_view answer);

struct ClassifiedAnswer {
    FindingsStatus status = FindingsStatus::Failed;
    std::vector<PlaybookFinding> findings;
};

// Failed for a failed call; complete with parse_findings' list; else partial with the findings
// salvaged object by object from the "findings" array of a broken answer (failed when none).
ClassifiedAnswer classify_call_answer(const SectionOutcome& outcome);

// Whether `finding` answers a position: its verdict is a known one, its quote is not blank
// (except for "not_in_section"), and its position is the short id of a plan position, whose
// index it gives.
std::optional<std::uint64_t> answered_position(const playbook::RunPlan& plan, const PlaybookFinding& finding);

// Complete stays complete only when every position of `group` is answered by some finding;
// otherwise partial. Partial and failed stay as they are.
FindingsStatus check_group_coverage(const playbook::RunPlan& plan, const playbook::PositionGroup& group,
                                    FindingsStatus status, const std::vector<PlaybookFinding>& findings);

// [{"position", "quote", "reason", "verdict"}, ...], keys in that (alphabetical) order.
nlohmann::json serialize_findings(const std::vector<PlaybookFinding>& findings);

} // namespace ostrel::batch
