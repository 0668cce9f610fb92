#pragma once

// Who may call the browser bridge.
//
// The address the program prints carries a one-time code ("/?code=..."), never a lasting secret: the
// page sends the code to POST /session at once and gets a session token back, keeps the token in the
// tab's session storage and sends it with every call. A spent code opens nothing, so the address left
// in the browser's history, session files and cache is worthless. Once the printed code is spent a
// fresh one is announced (printed again), so another tab can still be opened.
//
// Sessions outlive the program: a digest (SHA-256) of each token, never the token, is kept in a file
// of the data folder, so a page left open goes on working after the back end restarts on the same
// port. A session unused for 30 days lapses; at most 32 are kept, the least recently used goes first.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

class BridgeSessions {
public:
    // Replaces the stored sessions' file with the given text (called with the lock held, rarely).
    using Persist = std::function<void(const std::string& text)>;

    static constexpr std::int64_t k_lapse_seconds = 30LL * 24 * 60 * 60;
    static constexpr std::size_t k_most_sessions = 32;
    static constexpr std::size_t k_most_codes = 8;

    // `stored` is the file's text as last persisted (empty or unreadable: no sessions).
    BridgeSessions(const std::string& stored, Persist persist);

    // A new one-time code (the oldest unspent one is dropped beyond k_most_codes).
    std::string new_code();
    // Spends `code` and answers the new session's token; nothing for a spent or unknown code.
    std::optional<std::string> redeem(const std::string& code);
    // Whether `token` names a live session (and marks it used).
    bool accepts(const std::string& token);

    // The stored form of the live sessions.
    std::string stored_text() const;

private:
    struct Session {
        std::string digest;
        std::int64_t last_used = 0;
    };

    std::string text_locked() const;
    void persist_locked();

    mutable std::mutex m_mutex;
    std::vector<std::string> m_codes;
    std::vector<Session> m_sessions;
    Persist m_persist;
};

// A random secret of 32 bytes as 64 lowercase hex digits, from the system's cryptographic generator.
std::string make_bridge_secret();

} // namespace ostrel
