#pragma once

// The GGUF files of one revision of a hub repository as the hub browser lists them: each with its
// size, the quantisation label it is installed under, its part of a split model, whether it is
// installed already and whether it would fit this machine's memory; the repository with its
// local model id, gating and licence.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/memory_fit.hpp"
#include "hub/hub_site.hpp"
#include "hub/repo_listing.hpp"
#include "util/result.hpp"

namespace ostrel {
class App;
}

namespace ostrel::downloads {

struct SplitPart {
    std::uint32_t index = 0; // the part's number, from 1
    std::uint32_t total = 0;
};

// A GGUF entry of a repository tree.
struct HubGgufFile {
    std::string path;
    std::optional<std::string> lfs_oid;
    std::uint64_t size_bytes = 0; // the LFS size when the entry has one other than 0, else the entry's
    std::optional<SplitPart> split;
};

// The entries whose path ends in ".gguf" (ASCII case ignored), sorted by path byte for byte.
std::vector<HubGgufFile> list_repo_gguf_files(const std::vector<hub::RawTreeEntry>& entries);

struct HubRepoFile {
    std::string path;
    std::uint64_t size_bytes = 0;
    std::string quant;
    engine::MemoryFit compat;
    std::optional<SplitPart> split;
    bool downloaded = false;
};

struct HubRepoFiles {
    std::string repo;
    std::string model_id;
    hub::GatedStatus gated = hub::GatedStatus::No;
    std::optional<std::string> license;
    std::vector<HubRepoFile> files;
};

// The listing of `repo` at `revision`: the hub's model information and tree (their texts, see
// repo_listing.hpp), "no GGUF files found in <repo>", then "resolving app data dir". A file counts
// as installed when an installed model of the repository's model id was downloaded from this very
// file at this revision (its sidecar's `source_url`): another file that maps to the same pair (the
// same label in another folder, a repository whose name sanitizes alike, the path at another
// revision) is not this one.
Result<HubRepoFiles> list_hub_repo_files(App& app, const hub::HubSite& site, const std::string& repo,
                                         const std::string& revision, const std::optional<std::string>& token);

// {"repo", "model_id", "gated", "license", "files": [{"path", "size_bytes", "quant", "compat",
// "split" ({"index", "total"} or null), "downloaded"}]}.
nlohmann::ordered_json to_json(const HubRepoFiles& listing);

} // namespace ostrel::downloads
