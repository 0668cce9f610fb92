#pragma once

// The search's answer as the page receives it through the bridge: a bridge server on the loopback
// address whose search command answers with the JSON text the search writes, and a request for it
// from a plain socket whose body is read and dropped as it arrives (so that the fetching side holds
// no copy of the answer, as a browser in its own process holds none in ours).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace ostrel::bench {

// 64-bit FNV-1a, for telling that two texts of hundreds of MB are the same without keeping both.
inline constexpr std::uint64_t kTextHashStart = 14695981039346656037ULL;
std::uint64_t text_hash(std::string_view text, std::uint64_t hash = kTextHashStart);

struct Fetched {
    bool ok = false;            // answered 200 with as many body bytes as it announced
    std::size_t body_bytes = 0; // the answer's length
    std::uint64_t hash = 0;     // text_hash of the body, when asked for
};

class BridgeFetch {
public:
    // A bridge whose `search_workspace_files` searches `tree` (the one root) as the command does;
    // null when it could not start.
    static std::unique_ptr<BridgeFetch> start(const std::filesystem::path& tree);
    ~BridgeFetch();

    // One search of `query` through the bridge, as the page asks for it, its body hashed (with
    // `hash`) and dropped.
    Fetched fetch(const std::string& query, std::uint64_t limit, bool hash);

    struct Impl;

private:
    explicit BridgeFetch(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace ostrel::bench
