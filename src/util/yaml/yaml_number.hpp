#pragma once

#include <cmath>
#include <concepts>

#include "util/decode_messages.hpp"
#include "util/yaml/yaml_node.hpp"

namespace ostrel::yaml {

// A float as a plain scalar: the shortest text that reads back to the same value at its own
// precision, and YAML's own words for the values that are no numbers.
template <std::floating_point Float>
Node number(Float value)
{
    if (std::isnan(value))
        return plain(".nan");
    if (std::isinf(value))
        return plain(value > 0 ? ".inf" : "-.inf");
    return plain(decode::format_shortest(value));
}

} // namespace ostrel::yaml
