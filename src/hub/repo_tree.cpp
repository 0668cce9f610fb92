/*
 * Decodes the hub's tree listing and finds one file's checksum in it. The same JSON is read into
 * two kinds of record through field tables: TreeEntry for the checksum lookup, RawTreeEntry where
 * sizes are wanted too. fetch_repo_tree sends the request, decodes the body with
 * read_tree_entries, picks the entry with find_tree_entry and returns its oid.
 */
#include "hub/repo_tree.hpp"

#include "hub/hf_token.hpp"
#include "hub/hub_refusal.hpp"
#include "net/http_status.hpp"
#include "util/json/json_parse.hpp"
#include "util/json/json_fields.hpp"
#include "util/log.hpp"

namespace ostrel::hub {

namespace {

using Json = nlohmann::json;

// Other keys are ignored.
constexpr Field<TreeLfs, Json> kLfsFields[] = {
    read_only_member<Json, &TreeLfs::oid>("oid", Presence::Required),
};

Result<TreeLfs> read_lfs(const Json& value) { return json::read_record(value, "struct TreeLfs", kLfsFields); }

// Adapts a reader of a present value to an optional field. The reader is a template argument, so
// each use is a plain function that a constexpr field table can name.
template <auto Read>
auto optional_of(const Json& value)
{
    return json::read_optional(&value, Read);
}

// Only the path is marked as required: an entry without "lfs" is still read, and fetch_repo_tree
// later reports it as having no checksum.
constexpr Field<TreeEntry, Json> kEntryFields[] = {
    read_only_member<Json, &TreeEntry::path>("path", Presence::Required),
    read_by<Json, &TreeEntry::lfs, optional_of<read_lfs>>("lfs"),
};

Result<TreeEntry> read_entry(const Json& value) { return json::read_record(value, "struct TreeEntry", kEntryFields); }

constexpr Field<RawTreeLfs, Json> kRawLfsFields[] = {
    read_only_member<Json, &RawTreeLfs::oid>("oid", Presence::Required),
    read_only_member<Json, &RawTreeLfs::size>("size"),
};

Result<RawTreeLfs> read_raw_lfs(const Json& value) { return json::read_record(value, "struct RawTreeLfs", kRawLfsFields); }

constexpr Field<RawTreeEntry, Json> kRawEntryFields[] = {
    read_only_member<Json, &RawTreeEntry::path>("path", Presence::Required),
    read_only_member<Json, &RawTreeEntry::size>("size"),
    read_by<Json, &RawTreeEntry::lfs, optional_of<read_raw_lfs>>("lfs"),
};

Result<RawTreeEntry> read_raw_entry(const Json& value)
{
    return json::read_record(value, "struct RawTreeEntry", kRawEntryFields);
}

// Shared by both kinds of record. Entries keep the listing's order, on which find_tree_entry's
// choice of the first match depends.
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

// The result points into `entries` and is valid only while that vector lives unchanged.
const TreeEntry* find_tree_entry(const std::vector<TreeEntry>& entries, std::string_view file)
{
    // An exact path first: "old/model.gguf" listed before "model.gguf" must not lend its checksum.
    for (const auto& entry : entries)
        if (entry.path == file)
            return &entry;
    // The slash makes the match start at a folder boundary: "model.gguf" finds "Q4/model.gguf" but
    // not "my-model.gguf".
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
    // A header is added only when bearer_header yields one; its failure ends the call before
    // anything is sent.
    if (auto header = OSTREL_TRY(bearer_header(token)))
        request.headers.push_back(std::move(*header));
    auto reply = client.open(request, std::move(stop));
    if (!reply) {
        logger->warn("[downloader] fetching tree for {}: {}", repo, reply.error().message);
        return fail("fetching tree for ", repo);
    }
    // The refusal's body is consumed here, for the message, so this branch must return before
    // read_all.
    if (reply->status() < 200 || reply->status() > 299)
        return fail(hub_refusal_text(site.host, str_cat("the file listing of ", repo, " at ", revision), read_hub_answer(*reply)));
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
    // Points into `entries`, which outlives the copy of the oid made at the end.
    const TreeEntry* entry = find_tree_entry(*entries, file);
    if (!entry)
        return fail("file '", file, "' not found in repo '", repo, "' \u2014 check the catalogue");
    // A success holding an empty optional: the file is listed but has no checksum. A file that is
    // not listed is a failure instead.
    if (!entry->lfs)
        return std::optional<std::string>();
    return std::optional<std::string>(entry->lfs->oid);
}

} // namespace ostrel::hub
