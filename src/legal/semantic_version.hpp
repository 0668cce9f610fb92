#pragma once

// Semantic versions as the re-acceptance rule compares them: strict Semantic Versioning 2.0.0
// text, ordered by precedence with build metadata as the last tie-break.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::legal {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release; // empty: a release
    std::vector<std::string> build;       // empty: no build metadata
};

// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]" exactly: three numeric parts without leading zeros (and
// within 64 bits), pre-release and build identifiers of [0-9A-Za-z-] separated by dots, none
// empty, numeric pre-release identifiers without leading zeros. No prefix ("v"), no blanks. None
// for anything else ("2.9", "02.0.0", "1.0.0-", " 1.0.0").
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence: major, minor and patch numerically; a release above any pre-release of the same
// numbers; pre-release identifiers one by one (numeric ones by value and below alphanumeric ones,
// alphanumeric ones in ASCII order, a shorter list below a longer one it begins); then build
// metadata the same way, absent lowest, as the last tie-break, so that the order is total.
std::strong_ordering compare_versions(const SemanticVersion& left, const SemanticVersion& right);

} // namespace ostrel::legal
