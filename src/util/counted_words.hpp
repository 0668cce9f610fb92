#pragma once

// The English of counted things in the system's notes and messages ("3 pictures were left out"):
// one count is singular, every other count (zero included) plural.

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

// "was" for a count of one, "were" for any other.
constexpr const char* was_were(std::uint64_t count) { return count == 1 ? "was" : "were"; }

// The count and the noun, with an "s" added for any count but one: "1 picture", "3 pictures".
inline std::string counted(std::uint64_t count, std::string_view noun)
{
    std::string out = std::to_string(count);
    out += ' ';
    out += noun;
    if (count != 1)
        out += 's';
    return out;
}

} // namespace ostrel
