/*
 * Parses version text into numbers and identifier lists, and orders two parsed versions. The
 * parser cuts the text from the back, build metadata first, then pre-release, and what remains
 * must be three numbers; any part that fails makes the whole parse return none. The comparison
 * relies on what the parser let through: identifiers are nonempty ASCII, and numeric ones may be
 * too long for an integer, so they are compared as digit strings.
 */
#include "legal/semantic_version.hpp"

#include <algorithm>
#include <charconv>

namespace ostrel::legal {

namespace {

// False for empty text, which is how a missing number, as in "1..0", gets rejected.
bool is_digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

bool has_leading_zero(std::string_view digits) { return digits.size() > 1 && digits.front() == '0'; }

std::optional<std::uint64_t> parse_number(std::string_view text)
{
    if (!is_digits(text) || has_leading_zero(text))
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value past 64 bits sets the error, so 18446744073709551616 is refused rather than wrapped.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

enum class Part { PreRelease, Build };

// Splits at dots and checks each piece. An empty piece fails, so "a..b", "a." and empty text all
// give none.
std::optional<std::vector<std::string>> parse_identifiers(std::string_view text, Part part)
{
    std::vector<std::string> identifiers;
    std::size_t start = 0;
    while (true) {
        auto dot = text.find('.', start);
        auto identifier = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!is_identifier(identifier))
            return std::nullopt;
        // "1.0.0-01" is refused here, while "1.0.0+01" passes, and so does "1.0.0-0a", whose
        // identifier is not all digits.
        if (part == Part::PreRelease && is_digits(identifier) && has_leading_zero(identifier))
            return std::nullopt;
        identifiers.emplace_back(identifier);
        if (dot == std::string_view::npos)
            return identifiers;
        start = dot + 1;
    }
}

// Two digit strings by value, of any length: without leading zeros the longer is the greater.
std::strong_ordering compare_numeric(std::string_view left, std::string_view right)
{
    // Zero strips to empty text, so "0" and "00" have equal values and are told apart only by the
    // last line.
    auto strip = [](std::string_view digits) {
        auto first = digits.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : digits.substr(first);
    };
    auto left_value = strip(left);
    auto right_value = strip(right);
    // Length has to be compared before the digits: as plain text "10" would sort below "9".
    if (auto by_length = left_value.size() <=> right_value.size(); by_length != 0)
        return by_length;
    if (auto by_digits = left_value <=> right_value; by_digits != 0)
        return by_digits;
    // Equal values written with different leading zeros (build metadata only): more zeros above.
    return left.size() <=> right.size();
}

std::strong_ordering compare_identifier(std::string_view left, std::string_view right)
{
    bool left_numeric = is_digits(left);
    bool right_numeric = is_digits(right);
    if (left_numeric && right_numeric)
        return compare_numeric(left, right);
    if (left_numeric != right_numeric)
        return left_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    // Plain character order, so uppercase letters sort below lowercase ones.
    return left <=> right;
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& left, const std::vector<std::string>& right)
{
    auto common = std::min(left.size(), right.size());
    for (std::size_t index = 0; index < common; ++index)
        if (auto order = compare_identifier(left[index], right[index]); order != 0)
            return order;
    // With the common part equal, the shorter list is lower: "alpha" is below "alpha.1", and an
    // empty list is below any other.
    return left.size() <=> right.size();
}

} // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text)
{
    SemanticVersion version;
    // The build part is cut off before the search for a dash, since it may contain dashes itself:
    // "1.0.0+a-b" has no pre-release.
    auto plus = text.find('+');
    if (plus != std::string_view::npos) {
        auto build = parse_identifiers(text.substr(plus + 1), Part::Build);
        if (!build)
            return std::nullopt;
        version.build = std::move(*build);
        text = text.substr(0, plus);
    }
    // The first dash separates; later ones belong to the identifiers, so "1.0.0-a-b" has the
    // single identifier "a-b".
    auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        auto pre_release = parse_identifiers(text.substr(dash + 1), Part::PreRelease);
        if (!pre_release)
            return std::nullopt;
        version.pre_release = std::move(*pre_release);
        text = text.substr(0, dash);
    }
    auto first_dot = text.find('.');
    auto second_dot = first_dot == std::string_view::npos ? first_dot : text.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos)
        return std::nullopt;
    auto major = parse_number(text.substr(0, first_dot));
    auto minor = parse_number(text.substr(first_dot + 1, second_dot - first_dot - 1));
    auto patch = parse_number(text.substr(second_dot + 1));
    if (!major || !minor || !patch)
        return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::strong_ordering compare_versions(const SemanticVersion& left, const SemanticVersion& right)
{
    if (auto order = left.major <=> right.major; order != 0)
        return order;
    if (auto order = left.minor <=> right.minor; order != 0)
        return order;
    if (auto order = left.patch <=> right.patch; order != 0)
        return order;
    // An empty pre-release list means a release, which ranks highest, whereas compare_identifiers
    // would rank an empty list lowest; so this case is settled first.
    if (left.pre_release.empty() != right.pre_release.empty())
        return left.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (auto order = compare_identifiers(left.pre_release, right.pre_release); order != 0)
        return order;
    return compare_identifiers(left.build, right.build);
}

} // namespace ostrel::legal
