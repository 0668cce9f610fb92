/*
 * Turns a zero-based mark into the one-based place that error messages carry.
 */
#include "util/yaml/yaml_error.hpp"

#include "util/str_cat.hpp"

namespace ostrel::yaml {

std::string format_mark(Mark mark) { return str_cat("line ", mark.line + 1, " column ", mark.column + 1); }

std::string at_mark(std::string_view message, Mark mark)
{
    if (mark.line == 0 && mark.column == 0)
        return std::string(message);
    return str_cat(message, " at ", format_mark(mark));
}

} // namespace ostrel::yaml
