/*
 * Looks up the page's files in a table sorted by path and packs or unpacks their gzip data.
 * Requests go through serve, which tries several names with find and falls back to the page
 * document. Files made at start-up are compressed, stored in the deque and entered in the same
 * table, whose entries are only views. Both lookup and insertion are binary searches, so the table
 * must stay sorted.
 */
#include "shell/embedded_assets.hpp"

#include <algorithm>

#include <zlib.h>

#include "util/str_cat.hpp"

namespace ostrel {

namespace {

std::optional<std::string> gzip(std::string_view bytes)
{
    z_stream stream{};
    // 15 is the largest window; adding 16 selects the gzip wrapper instead of zlib's own.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // Room for the worst case, so that the single Z_FINISH call below can complete; any other
    // status counts as failure.
    std::string out(deflateBound(&stream, bytes.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

} // namespace

const EmbeddedAsset* EmbeddedAssets::find(std::string_view path) const
{
    if (path.empty() || path == "/")
        path = "/index.html";
    auto found = std::lower_bound(m_table.begin(), m_table.end(), path,
                                  [](const EmbeddedAsset& asset, std::string_view wanted) { return asset.path < wanted; });
    if (found == m_table.end() || found->path != path)
        return nullptr;
    return &*found;
}

const EmbeddedAsset* EmbeddedAssets::serve(std::string_view path) const
{
    if (path.ends_with('/'))
        path.remove_suffix(1);
    if (path.empty())
        return find("/index.html");
    const std::string key = path.starts_with('/') ? std::string(path) : str_cat("/", path);
    // "/docs/" has become "/docs" here, so "/docs", "/docs.html" and "/docs/index.html" are tried
    // in turn.
    for (const std::string& candidate : {key, str_cat(key, ".html"), str_cat(key, "/index.html")})
        if (const EmbeddedAsset* asset = find(candidate))
            return asset;
    return find("/index.html");
}

std::vector<std::pair<std::string, std::string>> page_file_headers(std::string_view content_security_policy,
                                                                   std::string_view origin)
{
    return {{"Content-Security-Policy", std::string(content_security_policy)},
            {"X-Content-Type-Options", "nosniff"},
            {"Access-Control-Allow-Origin", std::string(origin)}};
}

std::string EmbeddedAssets::inflate(const EmbeddedAsset& asset)
{
    // The buffer has exactly the recorded size: data that unpacks to more does not reach the
    // stream's end and gives an empty text.
    std::string out(asset.original_size, '\0');
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(asset.gzip.data()));
    stream.avail_in = static_cast<uInt>(asset.gzip.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int status = ::inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return {};
    return out;
}

// An insertion can move the table's entries, so pointers from earlier find or serve calls must not
// be kept across this call.
bool EmbeddedAssets::add_generated(std::string path, std::string mime, std::string_view bytes)
{
    auto compressed = gzip(bytes);
    if (!compressed)
        return false;
    const OwnedAsset& owned = m_owned.emplace_back(OwnedAsset{std::move(path), std::move(mime), std::move(*compressed)});
    // The views must point into the stored copy, since the arguments end with the call.
    EmbeddedAsset asset{owned.path, owned.mime, owned.gzip, static_cast<unsigned long>(bytes.size()), true};
    auto at = std::lower_bound(m_table.begin(), m_table.end(), asset.path,
                               [](const EmbeddedAsset& item, std::string_view wanted) { return item.path < wanted; });
    if (at != m_table.end() && at->path == asset.path)
        *at = asset;
    else
        m_table.insert(at, asset);
    return true;
}

} // namespace ostrel
