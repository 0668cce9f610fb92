#pragma once

// The hub's JSON answers as records, what the page is shown of them, and two helpers on hub
// names: the next page of a search (from the Link header) and the parts of a split model.
//
// Records read only the keys they name and ignore the rest; null counts as absent for optional
// fields, while `likes` and `downloads`, when present, must be non-negative integers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::hub {

// The hub's `gated`: a flag or a text. Any other JSON value fails the whole answer.
using RawGated = std::variant<bool, std::string>;

enum class GatedStatus : std::uint8_t { No, Auto, Manual };

struct RawSearchModel {
    std::string id;
    std::uint64_t likes = 0;
    std::uint64_t downloads = 0;
    std::optional<std::string> pipeline_tag;
    std::optional<std::string> last_modified; // the hub's `lastModified`
    std::optional<RawGated> gated;
};

struct RawCardData {
    std::optional<std::string> license;
};

struct RawModelInfo {
    std::optional<RawCardData> card_data; // the hub's `cardData`
    std::optional<RawGated> gated;
};

// One search result as the page gets it.
struct HubModelSummary {
    std::string id;
    std::uint64_t downloads = 0;
    std::uint64_t likes = 0;
    std::optional<std::string> pipeline_tag;
    GatedStatus gated = GatedStatus::No;
    std::optional<std::string> last_modified;

    // {"id", "downloads", "likes", "pipeline_tag" (null when none), "gated", "last_modified" (null when none)}.
    nlohmann::ordered_json to_json() const;
};

inline constexpr std::string_view kRawGatedMismatch = "data did not match any variant of untagged enum RawGated";

Result<RawGated> read_raw_gated(const nlohmann::json& value);
Result<RawSearchModel> read_raw_search_model(const nlohmann::json& value);
Result<RawModelInfo> read_raw_model_info(const nlohmann::json& value);

// Absent or false: No; true: Manual; the text "auto" (exactly): Auto; any other text: Manual.
GatedStatus gated_status(const std::optional<RawGated>& gated);
// "no", "auto", "manual".
std::string_view serialize_gated_status(GatedStatus status);

HubModelSummary summarize(const RawSearchModel& model);

// The address marked rel="next" in a Link header, or none. Pieces are split at ","; the first
// piece without "<...>" ends the search.
std::optional<std::string> next_link_url(std::string_view header);

// (part, count) when the last path component of `name` ends in "-<part>-of-<count>.gguf" (any
// case) with both numbers of the same width of two digits or more and a count of at least 1.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_split_gguf_name(std::string_view name);

} // namespace ostrel::hub
