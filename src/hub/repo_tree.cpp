#include "hub/repo_tree.hpp"

#include "hub/hf_token.hpp"
#include "net/http_status.hpp"
#include "util/json/json_parse.hpp"
#include "util/json/json_reader.hpp"
#include "util/log.hpp"

namespace ostrel::hub {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kEntryFields[] = {"path", "lfs"};
constexpr std::string_view kLfsFields[] = {"oid"};
constexpr std::string_view kRawEntryFields[] = {"path", "size", "lfs"};
constexpr std::string_view kRawLfsFields[] = {"oid", "size"};

Result<TreeLfs> read_lfs(const Json& value)
{
    auto object = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct TreeLfs", kLfsFields));
    TreeLfs lfs;
    while (auto member = OSTREL_TRY(object.next()))
        if (member->index == 0)
            lfs.oid = OSTREL_TRY(json::read_string(member->value));
    OSTREL_TRY_VOID(object.require(0));
    return lfs;
}

Result<TreeEntry> read_entry(const Json& value)
{
    auto object = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct TreeEntry", kEntryFields));
    TreeEntry entry;
    while (auto member = OSTREL_TRY(object.next())) {
        if (member->index == 0)
            entry.path = OSTREL_TRY(json::read_string(member->value));
        else if (member->index == 1)
            entry.lfs = OSTREL_TRY(json::read_optional(&member->value, read_lfs));
    }
    OSTREL_TRY_VOID(object.require(0));
    return entry;
}

Result<RawTreeLfs> read_raw_lfs(const Json& value)
{
    auto object = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct RawTreeLfs", kRawLfsFields));
    RawTreeLfs lfs;
    while (auto member = OSTREL_TRY(object.next())) {
        if (member->index == 0)
            lfs.oid = OSTREL_TRY(json::read_string(member->value));
        else if (member->index == 1)
            lfs.size = OSTREL_TRY(json::read_u64(member->value));
    }
    OSTREL_TRY_VOID(object.require(0));
    return lfs;
}

Result<RawTreeEntry> read_raw_entry(const Json& value)
{
    auto object = OSTREL_TRY(json::ObjectReader<Json>::open(value, "struct RawTreeEntry", kRawEntryFields));
    RawTreeEntry entry;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: entry.path = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: entry.size = OSTREL_TRY(json::read_u64(member->value)); break;
        case 2: entry.lfs = OSTREL_TRY(json::read_optional(&member->value, read_raw_lfs)); break;
        default: break;
        }
    }
    OSTREL_TRY_VOID(object.require(0));
    return entry;
}

template <class Entry, class Read>
Result<std::vector<Entry>> read_listing(std::string_view text, Read read)
{
    auto parsed = OSTREL_TRY(json::parse_strict(text));
    if (!parsed.is_array())
        return fail("expected a JSON array of tree entries");
    std::vector<Entry> entries;
    entries.reserve(parsed.size());
    for (const auto& element : parsed)
        entries.push_back(OSTREL_TRY(read(element)));
    return entries;
}

} // namespace

Result<std::vector<TreeEntry>> read_tree_entries(std::string_view text) { return read_listing<TreeEntry>(text, read_entry); }

Result<std::vector<RawTreeEntry>> read_raw_tree_entries(std::string_view text)
{
    return read_listing<RawTreeEntry>(text, read_raw_entry);
}

const TreeEntry* find_tree_entry(const std::vector<TreeEntry>& entries, std::string_view file)
{
    // An exact path first: "old/model.gguf" listed before "model.gguf" must not lend its checksum.
    for (const auto& entry : entries)
        if (entry.path == file)
            return &entry;
    const std::string suffix = str_cat("/", file);
    for (const auto& entry : entries)
        if (std::string_view(entry.path).ends_with(suffix))
            return &entry;
    return nullptr;
}

std::string tree_address(const HubSite& site, std::string_view repo, std::string_view revision)
{
    return site.url(str_cat("/api/models/", repo, "/tree/", revision, "?recursive=true"));
}

Result<std::optional<std::string>> fetch_repo_tree(const net::HttpClient& client, const HubSite& site, const std::string& repo,
                                                   const std::string& revision, const std::string& file,
                                                   const std::optional<std::string>& token, std::stop_token stop)
{
    auto logger = log::get("ostrel_lib::engine::downloader");
    net::HttpRequest request{"GET", tree_address(site, repo, revision), {}, {}};
    if (auto header = OSTREL_TRY(bearer_header(token)))
        request.headers.push_back(std::move(*header));
    auto reply = client.open(request, std::move(stop));
    if (!reply) {
        logger->warn("[downloader] fetching tree for {}: {}", repo, reply.error().message);
        return fail("fetching tree for ", repo);
    }
    if (reply->status() < 200 || reply->status() > 299)
        return fail("HF tree API returned ", reply->status_text(), " for ", repo);
    auto body = reply->read_all();
    if (!body) {
        logger->warn("[downloader] parsing HF tree: {}", body.error().message);
        return fail("parsing HF tree");
    }
    auto entries = read_tree_entries(*body);
    if (!entries) {
        logger->warn("[downloader] parsing HF tree: {}", entries.error().message());
        return fail("parsing HF tree");
    }
    const TreeEntry* entry = find_tree_entry(*entries, file);
    if (!entry)
        return fail("file '", file, "' not found in repo '", repo, "' \u2014 check the catalogue");
    if (!entry->lfs)
        return std::optional<std::string>();
    return std::optional<std::string>(entry->lfs->oid);
}

} // namespace ostrel::hub
