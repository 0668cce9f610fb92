#pragma once

// Readers of the JSON records that the chat tools write behind their result markers (the records
// and their writers are in chat_tools/result_payloads.hpp). The history compression reads a tool
// result back with them to sum it up in one line.
//
// Each reader takes a text holding one JSON document, with nothing but space, tab, LF or CR around
// it, and gives the record or a failure; there is no partial record. Rules for every record:
// - an object by key, exactly and case-sensitively; or an array holding the values of all the
//   record's fields in declared order, no more and no fewer;
// - a key the record does not name is passed over, however often it stands; a key it names given
//   twice in one object fails, as does a required key that is missing;
// - an optional field may be absent or null (both: no value); a value of another JSON type fails;
// - a count is a JSON integer from 0 to 2^64 - 1 (3.0, 3e0 and -1 fail), the plan's step index a
//   JSON integer within 32 signed bits;
// - a target is an object whose `type` ("range" or "pattern", anywhere among its keys) names which
//   other keys it must hold;
// - a plan step's `status` is exactly "pending", "in_progress", "completed" or "skipped"; absent it
//   is pending, null fails.
// Nothing ties the counts to the lists: `matched_count` need not be the number of markers.

#include <string_view>

#include "chat_tools/result_payloads.hpp"
#include "util/result.hpp"

namespace ostrel::chat_history {

Result<chat_tools::AnnotateResultData> read_annotate_result(std::string_view text);
Result<chat_tools::AssessResultData> read_assess_result(std::string_view text);
Result<chat_tools::MarkersResultData> read_markers_result(std::string_view text);
Result<chat_tools::ClearMarkersResultData> read_clear_markers_result(std::string_view text);
Result<chat_tools::PlanResultData> read_plan_result(std::string_view text);

} // namespace ostrel::chat_history
