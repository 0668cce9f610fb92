#pragma once

// How much one call's body may carry, per command. Every call keeps within the general limit of
// invocation.hpp; a command whose arguments have a limit of their own has a tighter one, so that a
// body that could not hold an accepted argument is refused before it is read whole or parsed, with
// the text the command itself gives for a too large argument.

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "shell/invocation.hpp"
#include "util/json/json_parse.hpp"

namespace ostrel {

struct BodyLimit {
    std::size_t bytes = kMaxRequestBodyBytes;
    // At most this many elements in any one array of a JSON body (bytes sent as an array of
    // numbers): counted by a pass over the text that builds nothing.
    std::size_t array_items = std::numeric_limits<std::size_t>::max();
    std::string refusal = std::string(kRequestBodyTooLarge);
    // How a JSON body's arrays of numbers from 0 to 255 are read: as bytes for a command whose
    // body carries a file's bytes so, whose array would otherwise cost 16 bytes a number.
    json::ByteArrays byte_arrays = json::ByteArrays::AsNumbers;
};

// The limit of the command named (the general one for any name without a limit of its own).
using BodyLimits = std::function<BodyLimit(std::string_view command)>;

// The most bytes a JSON string holding `bytes` bytes of text can take, quotes included: every byte
// written as a six-character escape ("\u0001").
constexpr std::size_t json_string_bound(std::size_t bytes) { return 6 * bytes + 2; }

// The refusal of `limit` when a JSON body breaks it; nothing when it keeps within it. A raw body
// (bytes, not JSON) is measured by its length only.
std::optional<std::string> body_refusal(const BodyLimit& limit, std::string_view body, bool json_body = true);

// The limit of `command` under `limits`, or the general one when there are none.
BodyLimit body_limit_of(const BodyLimits& limits, std::string_view command);

} // namespace ostrel
