/*
 * Both directions lean on nlohmann::json: its parse exceptions become a failed Result here, and
 * its default object type, an ordered map, gives the sorted keys when dumping.
 */
#include "ostrels/batch/json_answer.hpp"

#include "util/code_fence.hpp"

namespace ostrel::batch {

Result<nlohmann::json> parse_json_answer(std::string_view answer)
{
    const std::string text = strip_code_fence(answer);
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        return fail(error.what());
    }
}

std::string compact_sorted_json(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace ostrel::batch
