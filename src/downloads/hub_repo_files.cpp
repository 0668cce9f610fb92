#include "downloads/hub_repo_files.hpp"

#include <algorithm>
#include <unordered_set>

#include "downloads/install_model.hpp"
#include "downloads/local_names.hpp"
#include "models/installed_models.hpp"
#include "engine/curated_model_list.hpp"

namespace ostrel::downloads {

namespace {

using nlohmann::ordered_json;

bool has_gguf_suffix(std::string_view path)
{
    constexpr std::string_view kSuffix = ".gguf";
    if (path.size() < kSuffix.size())
        return false;
    const auto tail = path.substr(path.size() - kSuffix.size());
    return std::equal(tail.begin(), tail.end(), kSuffix.begin(), [](char c, char expected) {
        return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == expected;
    });
}

ordered_json split_json(const std::optional<SplitPart>& split)
{
    if (!split)
        return nullptr;
    ordered_json json;
    json["index"] = split->index;
    json["total"] = split->total;
    return json;
}

} // namespace

std::vector<HubGgufFile> list_repo_gguf_files(const std::vector<hub::RawTreeEntry>& entries)
{
    std::vector<HubGgufFile> files;
    for (const auto& entry : entries) {
        if (!has_gguf_suffix(entry.path))
            continue;
        HubGgufFile file;
        file.path = entry.path;
        file.size_bytes = entry.size;
        if (entry.lfs) {
            file.lfs_oid = entry.lfs->oid;
            if (entry.lfs->size != 0)
                file.size_bytes = entry.lfs->size;
        }
        if (auto split = hub::parse_split_gguf_name(entry.path))
            file.split = SplitPart{split->first, split->second};
        files.push_back(std::move(file));
    }
    std::stable_sort(files.begin(), files.end(), [](const HubGgufFile& a, const HubGgufFile& b) { return a.path < b.path; });
    return files;
}

Result<HubRepoFiles> list_hub_repo_files(App& app, const hub::HubSite& site, const std::string& repo,
                                         const std::string& revision, const std::optional<std::string>& token)
{
    const auto listing = OSTREL_TRY(hub::fetch_repo_listing(site, repo, revision, token));
    const auto gguf_files = list_repo_gguf_files(listing.entries);
    if (gguf_files.empty())
        return fail("no GGUF files found in ", repo);

    HubRepoFiles result;
    result.repo = repo;
    result.model_id = hub_model_id(repo);
    result.gated = hub::gated_status(listing.info.gated);
    if (listing.info.card_data)
        result.license = listing.info.card_data->license;

    const auto folder = OSTREL_TRY(resolve_models_folder(app));
    std::unordered_set<std::string> installed_sources;
    for (const auto& model : models::list_installed_models(folder))
        if (model.metadata.id == result.model_id)
            installed_sources.insert(model.metadata.source_url);
    const float total_gb = engine::total_memory_gb(engine::machine_memory_figures(app));

    for (const auto& file : gguf_files) {
        HubRepoFile listed;
        listed.path = file.path;
        listed.size_bytes = file.size_bytes;
        listed.quant = quant_from_file_name(file.path);
        listed.compat = engine::make_memory_fit(engine::hub_file_required_gb(file.size_bytes, listed.quant), total_gb);
        listed.split = file.split;
        listed.downloaded = installed_sources.contains(hub::file_download_address(site, repo, revision, file.path));
        result.files.push_back(std::move(listed));
    }
    return result;
}

ordered_json to_json(const HubRepoFiles& listing)
{
    ordered_json files = ordered_json::array();
    for (const auto& file : listing.files) {
        ordered_json json;
        json["path"] = file.path;
        json["size_bytes"] = file.size_bytes;
        json["quant"] = file.quant;
        json["compat"] = engine::serialize_memory_fit(file.compat);
        json["split"] = split_json(file.split);
        json["downloaded"] = file.downloaded;
        files.push_back(std::move(json));
    }
    ordered_json json;
    json["repo"] = listing.repo;
    json["model_id"] = listing.model_id;
    json["gated"] = hub::serialize_gated_status(listing.gated);
    json["license"] = listing.license ? ordered_json(*listing.license) : ordered_json(nullptr);
    json["files"] = std::move(files);
    return json;
}

} // namespace ostrel::downloads
