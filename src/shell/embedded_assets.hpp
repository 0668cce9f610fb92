#pragma once

// The page's files, compiled into the executable as gzip data and served from memory.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

struct EmbeddedAsset {
    std::string_view path; // "/index.html", "/assets/index-1a2b.js"
    std::string_view mime;
    std::string_view gzip; // the file's bytes, gzip-compressed
    unsigned long original_size;
    // Made at start-up (the deployment's addresses): its content changes under the same name, so
    // a browser must ask again rather than keep it.
    bool generated = false;
};

// Every embedded file, sorted by path (generated at build time from the built page).
std::vector<EmbeddedAsset> embedded_asset_table();

class EmbeddedAssets {
public:
    explicit EmbeddedAssets(std::vector<EmbeddedAsset> table) : m_table(std::move(table)) {}

    // The file at `path` ("/" is "/index.html"); none when the page has no such file.
    const EmbeddedAsset* find(std::string_view path) const;
    // The uncompressed bytes of `asset`.
    static std::string inflate(const EmbeddedAsset& asset);
    size_t size() const { return m_table.size(); }

    // Adds a file made at start-up (it replaces a built file of the same path); the assets keep
    // their own copy. False when it could not be compressed, which leaves the assets unchanged.
    bool add_generated(std::string path, std::string mime, std::string_view bytes);

private:
    struct OwnedAsset {
        std::string path;
        std::string mime;
        std::string gzip;
    };

    std::vector<EmbeddedAsset> m_table;
    std::deque<OwnedAsset> m_owned; // a deque: the table's views into it stay valid as it grows
};

} // namespace ostrel
