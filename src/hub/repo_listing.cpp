/*
 * Collects a repository's model information and its file tree with two requests, one after the
 * other. fetch_repo_listing checks the reference, builds one client for both requests, and passes
 * each reply to its reader. The readers log the cause of a failure and return a fixed text, so the
 * caller cannot tell an unreadable body from a malformed one.
 */
#include "hub/repo_listing.hpp"

#include "hub/hf_get.hpp"
#include "hub/hub_clients.hpp"
#include "hub/hub_reference.hpp"
#include "util/json/json_parse.hpp"
#include "util/log.hpp"

namespace ostrel::hub {

namespace {

auto logger() { return log::get("ostrel_lib::hub"); }

// Joins parsing and field reading in one Result, so that read_model_info handles both failures in
// one place.
Result<RawModelInfo> decode_model_info(std::string_view text)
{
    const auto parsed = OSTREL_TRY(json::parse_strict(text));
    return read_raw_model_info(parsed);
}

Result<RawModelInfo> read_model_info(net::HttpStream& reply)
{
    auto body = reply.read_all();
    if (!body) {
        logger()->warn("[hub] reading HF model info: {}", body.error().message);
        return fail("parsing HF model info");
    }
    auto info = decode_model_info(*body);
    if (!info) {
        logger()->warn("[hub] parsing HF model info: {}", info.error().message());
        return fail("parsing HF model info");
    }
    return std::move(*info);
}

Result<std::vector<RawTreeEntry>> read_tree(net::HttpStream& reply)
{
    auto body = reply.read_all();
    if (!body) {
        logger()->warn("[hub] reading HF tree: {}", body.error().message);
        return fail("parsing HF tree");
    }
    auto entries = read_raw_tree_entries(*body);
    if (!entries) {
        logger()->warn("[hub] parsing HF tree: {}", entries.error().message());
        return fail("parsing HF tree");
    }
    return std::move(*entries);
}

} // namespace

std::string model_info_address(const HubSite& site, std::string_view repo) { return site.url(str_cat("/api/models/", repo)); }

Result<RepoListing> fetch_repo_listing(const HubSite& site, const std::string& repo, const std::string& revision,
                                       const std::optional<std::string>& token)
{
    // Both texts go into addresses as they are, so this must stay ahead of the requests.
    OSTREL_TRY_VOID(check_hub_reference(repo, revision));
    const auto client = OSTREL_TRY(build_hf_client(site));
    RepoListing listing;
    auto info_reply =
        OSTREL_TRY(hf_get(client, site, model_info_address(site, repo), str_cat("the model information of ", repo), token));
    // Read to its end before the tree is requested; if this fails, the second request is not sent.
    listing.info = OSTREL_TRY(read_model_info(info_reply));
    auto tree_reply = OSTREL_TRY(hf_get(client, site, tree_address(site, repo, revision),
                                        str_cat("the file listing of ", repo, " at ", revision), token));
    listing.entries = OSTREL_TRY(read_tree(tree_reply));
    return listing;
}

} // namespace ostrel::hub
