/*
 * Builds the closing error record and wraps a source of pieces so that its first failure is given
 * as that record and later calls give none.
 */
#include "search/answer_failure_record.hpp"

#include <memory>

#include <nlohmann/json.hpp>

namespace ostrel::search {

std::string failure_record_piece(const Error& failure)
{
    const nlohmann::json sentence = failure.message();
    return ",{\"error\":" + sentence.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}]";
}

AnswerRest ending_failures_in_a_record(AnswerRest rest)
{
    // Shared because copies of a std::function copy its captures; all of them must see the end.
    auto ended = std::make_shared<bool>(false);
    return [rest = std::move(rest), ended]() -> Result<AnswerPieces> {
        if (*ended)
            return AnswerPieces{};
        auto pieces = rest();
        if (pieces)
            return pieces;
        *ended = true;
        return AnswerPieces{failure_record_piece(pieces.error())};
    };
}

} // namespace ostrel::search
