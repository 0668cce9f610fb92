#pragma once

// What the hub tells of one repository for its file listing: the model information (gating and
// licence) and then the recursive tree of one revision, both through the guarded API GET.

#include <optional>
#include <string>
#include <vector>

#include "hub/hub_records.hpp"
#include "hub/hub_site.hpp"
#include "hub/repo_tree.hpp"
#include "util/result.hpp"

namespace ostrel::hub {

struct RepoListing {
    RawModelInfo info;
    std::vector<RawTreeEntry> entries; // in the hub's order
};

// "<origin>/api/models/<repo>".
std::string model_info_address(const HubSite& site, std::string_view repo);

// The repository id and revision are checked before anything is sent ("invalid repo id: x",
// "invalid revision: x"); then "building Hugging Face client", the texts of hf_get for either
// request, "parsing HF model info" and "parsing HF tree" (a body that cannot be read or decoded).
Result<RepoListing> fetch_repo_listing(const HubSite& site, const std::string& repo, const std::string& revision,
                                       const std::optional<std::string>& token);

} // namespace ostrel::hub
