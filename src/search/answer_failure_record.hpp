#pragma once

// How an answer of hits that is already being sent tells of a failure that comes after its first
// bytes (a folder listing that cannot be read further on in the walk). Its status and its first
// bytes are gone, so it cannot become a refusal any more, and a body that just stops reads as a
// broken transfer. It ends instead as a whole JSON array whose last element is the record
// {"error": "<the failure's sentence>"}, which no hit looks like: the page reads that record as
// the search's failure (web/src/search/globalSearchRules.ts).

#include <functional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace ostrel::search {

using AnswerPieces = std::vector<std::string>;
using AnswerRest = std::function<Result<AnswerPieces>()>;

// The last piece of an answer whose "[" and at least one hit were sent, for `failure`:
// ",{"error":"<sentence>"}]". A sentence that is not UTF-8 has its bad bytes replaced.
std::string failure_record_piece(const Error& failure);

// `rest` (which gives the pieces written next, none once the answer has ended) for an answer
// whose beginning is sent: a failure of it becomes failure_record_piece, the answer's end.
AnswerRest ending_failures_in_a_record(AnswerRest rest);

} // namespace ostrel::search
