#include "shell/http/bridge_sessions.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "util/content_hash.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

// A session's use is written back at most this often, so calls do not rewrite the file.
constexpr std::int64_t k_use_resolution_seconds = 60 * 60;

std::int64_t now_seconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string hex(const unsigned char* bytes, std::size_t size)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// The SHA-256 of the token in lowercase hexadecimal, as the sessions are stored. Every call of
// the page hashes its token once: the program's own SHA-256 helper does it directly, where the
// generic OpenSSL call looked the algorithm up again for each call.
std::string digest_of(const std::string& token) { return sha256_hex(token); }

bool same_secret(const std::string& given, const std::string& expected)
{
    return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

} // namespace

std::string make_bridge_secret()
{
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("the system's random generator failed");
    return hex(bytes, sizeof bytes);
}

BridgeSessions::BridgeSessions(const std::string& stored, Persist persist) : m_persist(std::move(persist))
{
    if (stored.empty())
        return;
    auto parsed = nlohmann::json::parse(stored, nullptr, false);
    auto sessions = parsed.is_object() ? parsed.find("sessions") : parsed.end();
    if (parsed.is_discarded() || sessions == parsed.end() || !sessions->is_array()) {
        log::get("ostrel_lib::shell::bridge")->warn("the stored bridge sessions are unreadable; pages must connect again");
        return;
    }
    auto oldest_kept = now_seconds() - k_lapse_seconds;
    for (const auto& entry : *sessions) {
        if (!entry.is_object() || !entry.contains("digest") || !entry["digest"].is_string() || !entry.contains("last_used") ||
            !entry["last_used"].is_number_integer())
            continue;
        Session session{entry["digest"].get<std::string>(), entry["last_used"].get<std::int64_t>()};
        if (session.digest.size() == 64 && session.last_used >= oldest_kept)
            m_sessions.push_back(std::move(session));
    }
    std::sort(m_sessions.begin(), m_sessions.end(), [](const Session& a, const Session& b) { return a.last_used > b.last_used; });
    if (m_sessions.size() > k_most_sessions)
        m_sessions.resize(k_most_sessions);
}

std::string BridgeSessions::new_code()
{
    auto code = make_bridge_secret();
    std::lock_guard lock(m_mutex);
    m_codes.push_back(code);
    if (m_codes.size() > k_most_codes)
        m_codes.erase(m_codes.begin());
    return code;
}

std::optional<std::string> BridgeSessions::redeem(const std::string& code)
{
    std::lock_guard lock(m_mutex);
    auto found = std::find_if(m_codes.begin(), m_codes.end(), [&](const std::string& known) { return same_secret(code, known); });
    if (found == m_codes.end())
        return std::nullopt;
    m_codes.erase(found);
    auto token = make_bridge_secret();
    m_sessions.insert(m_sessions.begin(), Session{digest_of(token), now_seconds()});
    if (m_sessions.size() > k_most_sessions)
        m_sessions.resize(k_most_sessions);
    persist_locked();
    return token;
}

bool BridgeSessions::accepts(const std::string& token)
{
    if (token.size() != 64)
        return false;
    auto digest = digest_of(token);
    auto now = now_seconds();
    std::lock_guard lock(m_mutex);
    auto found = std::find_if(m_sessions.begin(), m_sessions.end(), [&](const Session& session) { return same_secret(digest, session.digest); });
    if (found == m_sessions.end())
        return false;
    if (found->last_used < now - k_lapse_seconds) {
        m_sessions.erase(found);
        persist_locked();
        return false;
    }
    // The order is kept exact in memory, so that a session in use is never the one a burst of new
    // sessions pushes out; only the stored time waits for the resolution.
    const bool stored_use_is_old = found->last_used < now - k_use_resolution_seconds;
    found->last_used = now;
    std::rotate(m_sessions.begin(), found, found + 1);
    if (stored_use_is_old)
        persist_locked();
    return true;
}

std::string BridgeSessions::stored_text() const
{
    std::lock_guard lock(m_mutex);
    return text_locked();
}

std::string BridgeSessions::text_locked() const
{
    nlohmann::ordered_json sessions = nlohmann::ordered_json::array();
    for (const auto& session : m_sessions)
        sessions.push_back({{"digest", session.digest}, {"last_used", session.last_used}});
    return nlohmann::ordered_json{{"sessions", sessions}}.dump(2);
}

void BridgeSessions::persist_locked()
{
    if (m_persist)
        m_persist(text_locked());
}

} // namespace ostrel
