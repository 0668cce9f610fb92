#pragma once

// A repository's file listing on the hub (the recursive tree of one revision): the checksum of
// one file for a download, and the listing records the repository-files view reads.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/hub_site.hpp"
#include "net/http_client.hpp"
#include "util/result.hpp"

namespace ostrel::hub {

struct TreeLfs {
    std::string oid; // the LFS object id: the SHA-256 of the file's content
};

struct TreeEntry {
    std::string path;
    std::optional<TreeLfs> lfs;
};

struct RawTreeLfs {
    std::string oid;
    std::uint64_t size = 0;
};

struct RawTreeEntry {
    std::string path;
    std::uint64_t size = 0;
    std::optional<RawTreeLfs> lfs;
};

// The listing as an array of entries; a missing `path` or `oid`, a value of the wrong type, or a
// negative or fractional size fails the whole listing. Other keys are ignored.
Result<std::vector<TreeEntry>> read_tree_entries(std::string_view text);
Result<std::vector<RawTreeEntry>> read_raw_tree_entries(std::string_view text);

// The entry for `file`: the first whose path equals it, else the first whose path ends in
// "/" + file (a bare file name finds it in a folder). None when neither is listed.
const TreeEntry* find_tree_entry(const std::vector<TreeEntry>& entries, std::string_view file);

// "<origin>/api/models/<repo>/tree/<revision>?recursive=true".
std::string tree_address(const HubSite& site, std::string_view repo, std::string_view revision);

// The checksum of `file` in `repo` at `revision`: its LFS oid, none when it is listed without
// LFS data. Failures: "fetching tree for <repo>" (no reply), "the file listing of <repo> at
// <revision> failed: <what the hub answered>" (hub_refusal.hpp), "parsing HF tree", "file '<file>' not found in repo '<repo>' — check the catalogue".
Result<std::optional<std::string>> fetch_repo_tree(const net::HttpClient& client, const HubSite& site, const std::string& repo,
                                                   const std::string& revision, const std::string& file,
                                                   const std::optional<std::string>& token, std::stop_token stop = {});

} // namespace ostrel::hub
