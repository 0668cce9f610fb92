/*
 * Picks a command's limit and measures a body against it, cheapest test first.
 */
#include "shell/body_limit.hpp"

#include "util/json/json_parse.hpp"

namespace ostrel {

std::optional<std::string> body_refusal(const BodyLimit& limit, std::string_view body, bool json_body)
{
    if (body.size() > limit.bytes)
        return limit.refusal;
    // An array of n items takes at least 2n+1 bytes, so with a limit of 4 a 9-byte body needs no
    // scan.
    if (json_body && limit.array_items < body.size() / 2 && json::has_array_longer_than(body, limit.array_items))
        return limit.refusal;
    return std::nullopt;
}

BodyLimit body_limit_of(const BodyLimits& limits, std::string_view command)
{
    return limits ? limits(command) : BodyLimit{};
}

} // namespace ostrel
