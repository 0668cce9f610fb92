#pragma once

// The merge of a Playbook Check: the classified answers of every map call (in call order) turned
// into one verdict record per position of the playbook, with the quoted passages as evidence, and
// one result per section for the retry token. Pure functions over the run plan and the records.

#include <cstdint>
#include <string>
#include <vector>

#include "ostrels/batch/chunker.hpp"
#include "ostrels/batch/playbook_findings.hpp"
#include "ostrels/batch/section_job.hpp"
#include "playbook/run_plan.hpp"
#include "util/result.hpp"

namespace ostrel::batch {

struct PlaybookMergeResult {
    std::string content; // the result JSON text (compact, keys sorted)
    std::vector<std::uint32_t> failed_sections; // ascending
};

// The records of one run (each with its coverage checked again against `plan`) merged into
// {"complete", "document_hash", "dropped", "playbook": {...}, "positions": [...]}. A finding
// counts for a position of its own call's group only, with a known verdict and a quote that is
// not blank; others are dropped and counted ("not_in_section" never counts). Findings quoting
// the same passage (lower-cased, white space collapsed) for one position make one evidence entry
// with the worst verdict. A failed or partial call flags the positions it left unjudged
// incomplete and lists its section as failed. Fails with "Every section failed to produce a
// usable result, so there is nothing to merge." when there are records and all of them failed.
Result<PlaybookMergeResult> reduce_playbook(const playbook::RunPlan& plan, const std::string& document_hash,
                                            const std::vector<PlaybookCallRecord>& records);

// One result per section, in document order: succeeded with {"findings": [...]} when the section
// has records and all are complete, else failed with "Section N failed". The findings kept are
// those for positions of the group of the call that gave them (so a retry, whose kept records
// cover every position, judges exactly what the run judged).
std::vector<SectionResult> playbook_section_results(const std::vector<BatchSection>& sections,
                                                    const std::vector<PlaybookCallRecord>& records,
                                                    const playbook::RunPlan& plan);

} // namespace ostrel::batch
