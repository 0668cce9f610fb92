#pragma once

// The merges of section answers that need no model: the rule-based merge of structured answers
// (traffic_light, annotations, list, and json whose schema is an array) and the joining of text
// answers under section headers that the text merge hands to the model. Pure functions over the
// section results, in document order.
//
// A section is usable when its call succeeded and its answer reads as one JSON value
// (parse_json_answer); every other section is failed, listed in `failed_sections` (ascending),
// and contributes nothing. Within a usable answer, missing or mistyped members read as absent.
// A section's label is its innermost heading, else "Section N" (N from 1).

#include <string>
#include <vector>

#include "ostrels/batch/merge_outcome.hpp"
#include "ostrels/batch/section_job.hpp"
#include "ostrels/output_config.hpp"
#include "util/result.hpp"

namespace ostrel::batch {

struct JoinedSections {
    std::string text;
    std::vector<std::uint32_t> failed_sections; // ascending
};

// Each succeeded section as "[Section i/total: label]\n" and its trimmed answer, blocks separated
// by a blank line. Fails with kNothingToMerge when no section succeeded.
Result<JoinedSections> join_section_texts(const std::vector<SectionResult>& results);

// The merged answer as compact JSON with sorted keys:
//   traffic_light  {"assessments", "overall_status" (the worst: red > yellow > anything else,
//                  letter case ignored), "summary" ("«label»: summary" lines)}; of assessments
//                  with the same target (type, text) the first stays unless a later one is worse;
//   annotations    the items (a bare array, "items" or "annotations"), the first of each target
//                  text (else pattern) kept, objects given the id "a<section>_<item>";
//   json, list     the items (a bare array or "items") without repeats, compared as compact JSON
//                  (list: strings as they are), list entries all strings.
// Fails with kNothingToMerge when no section is usable, and for text and playbook_verdicts, which
// are merged elsewhere.
Result<MergeOutcome> merge_typed_results(OutputType type, const std::vector<SectionResult>& results);

} // namespace ostrel::batch
