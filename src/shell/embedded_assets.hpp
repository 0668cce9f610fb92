#pragma once

// The page's files, compiled into the executable as gzip data and served from memory.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// The headers of every answer with a page file, for the page served from `origin`: the policy, no
// type guessing, and the cross-origin header that names the page's own origin only.
std::vector<std::pair<std::string, std::string>> page_file_headers(std::string_view content_security_policy,
                                                                   std::string_view origin);

class EmbeddedAssets {
public:
    explicit EmbeddedAssets(std::vector<EmbeddedAsset> table) : m_table(std::move(table)) {}

    // The file at `path` ("/" is "/index.html"); none when the page has no such file.
    const EmbeddedAsset* find(std::string_view path) const;
    // The file that answers a request for `path` (already percent-decoded): a trailing "/" is
    // dropped, then the path is tried as it is, with ".html", with "/index.html", and last the page
    // document itself, so that every path naming no file gets the page and the page's own routing
    // decides what to show. None only when the page document is missing.
    const EmbeddedAsset* serve(std::string_view path) const;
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
