#include "shell/embedded_assets.hpp"

#include <algorithm>

#include <zlib.h>

namespace ostrel {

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

std::string EmbeddedAssets::inflate(const EmbeddedAsset& asset)
{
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

} // namespace ostrel
