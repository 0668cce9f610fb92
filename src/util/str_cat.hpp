/*
 * Builds a string by folding the arguments, left to right, through overloads of append_part chosen
 * by each argument's type.
 */
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

namespace ostrel {

namespace detail {
inline void append_part(std::string& out, std::string_view part) { out.append(part); }
inline void append_part(std::string& out, const std::string& part) { out.append(part); }
// Without this overload a literal would convert to bool, a standard conversion preferred over
// string_view's, and append "true".
inline void append_part(std::string& out, const char* part) { out.append(part); }
inline void append_part(std::string& out, char part) { out.push_back(part); }
inline void append_part(std::string& out, const std::filesystem::path& part) { out.append(part.string()); }
template <class T>
    requires std::is_arithmetic_v<T> && (!std::is_same_v<T, char>) && (!std::is_same_v<T, bool>)
void append_part(std::string& out, T value)
{
    // Floating-point values get to_string's fixed six decimals: 0.5 becomes "0.500000".
    out.append(std::to_string(value));
}
inline void append_part(std::string& out, bool value) { out.append(value ? "true" : "false"); }
} // namespace detail

// Concatenates text, paths and numbers into one string.
template <class... Parts>
std::string str_cat(const Parts&... parts)
{
    std::string out;
    (detail::append_part(out, parts), ...);
    return out;
}

} // namespace ostrel
