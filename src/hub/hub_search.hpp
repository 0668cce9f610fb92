#pragma once

// The hub's model search: one page of GGUF repositories, sorted by downloads, likes or last
// change, and the cursor of the next page. No state between calls: the cursor, the address of
// the next page as the hub gave it, is the whole paging state and lives in the page.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/hub_records.hpp"
#include "hub/hub_site.hpp"
#include "util/result.hpp"

namespace ostrel::hub {

inline constexpr std::uint32_t kSearchPageSize = 30;

struct HubSearchPage {
    std::vector<HubModelSummary> models;
    std::optional<std::string> next_cursor;

    // {"models": [...], "next_cursor": text or null}.
    nlohmann::ordered_json to_json() const;
};

// Every byte but ASCII letters, digits and "-._~" as "%XX" (upper-case hex), one per byte.
std::string percent_encode_query(std::string_view text);

// The search address: "/api/models?filter=gguf&search=<query>&sort=<sort>&direction=-1&limit=<n>"
// on the hub. A sort other than "downloads", "likes" or "lastModified" becomes "downloads"; the
// page size is held to 1..100.
std::string search_address(const HubSite& site, std::string_view query, std::string_view sort, std::uint32_t page_size);

// One page: from `cursor` exactly as given when there is one (still held to https on the hub's
// host by hf_get, so a refused cursor sends nothing), else from the search address. The next
// cursor comes from the Link header's rel="next" when its value is visible ASCII or tabs only.
// Failures: the client's and hf_get's texts, "reading HF search body", "parsing HF search JSON".
Result<HubSearchPage> search_models(const HubSite& site, const std::optional<std::string>& token, std::string_view query,
                                    const std::optional<std::string>& sort, const std::optional<std::string>& cursor);

} // namespace ostrel::hub
