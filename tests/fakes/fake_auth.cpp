/*
 * Answers the sign-in calls of a client from maps held in memory, on a server thread started by
 * the constructor. A request goes either to the control routes or to the authentication routes,
 * which check mode, origin and key in that order before looking at the route. Signing in passes
 * through the maps: a code request creates the user and a code, verifying uses up the code and
 * opens a session, and a refresh trades one refresh token for a new session. Access tokens are not
 * stored; they are checked by signature, expiry and user. One mutex guards the maps and the
 * settings that can change while the server runs.
 */
#include "fakes/fake_auth.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

#include <httplib.h>

namespace ostrel::fakes {

namespace {

// Routes are compared after this prefix is cut off, so "/auth/v1/otp" is matched as "/otp".
constexpr std::string_view kPrefix = "/auth/v1";

// Returns two hex digits for each byte, so random_hex(16) is 32 characters long. It throws when
// the generator fails rather than return predictable text.
std::string random_hex(std::size_t bytes)
{
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("no random bytes");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : raw) {
        // The high half of the byte comes first: 0xA7 gives "a", then "7".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// Each random byte gives one decimal digit through its remainder by ten, so 137 becomes '7'. The
// code is text, which keeps leading zeros and the length of eight.
std::string eight_digits()
{
    unsigned char raw[8];
    if (RAND_bytes(raw, sizeof raw) != 1)
        throw std::runtime_error("no random bytes");
    std::string code;
    for (unsigned char byte : raw)
        code += static_cast<char>('0' + byte % 10);
    return code;
}

// Base64 with the URL alphabet and no padding, as the parts of a JWT are written. user_of_token
// compares signatures in this form and has to undo both changes before it decodes a payload.
std::string base64url(std::string_view bytes)
{
    // EVP_EncodeBlock writes four characters for every three bytes begun, plus a closing NUL,
    // which is the extra one here. For a 32-byte digest that is 44 + 1; the resize below drops the
    // NUL and the loop one '=', leaving 43 characters.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    while (!out.empty() && out.back() == '=')
        out.pop_back();
    for (char& c : out)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    return out;
}

// Returns the raw digest, 32 bytes that may include zeros, so the string is built with its length
// and not as a C string.
std::string hmac_sha256(const std::string& key, std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
         digest, &length);
    return std::string(reinterpret_cast<char*>(digest), length);
}

// Wall-clock seconds since the Unix epoch, the unit of the `iat` and `exp` claims.
long long now_seconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The page's origins: the bridge on a loopback address, and the window's own scheme.
bool is_page_origin(const std::string& origin)
{
    return origin.starts_with("http://127.0.0.1:") || origin.starts_with("http://[::1]:") || origin == "ostrel-app://app";
}

void send_json(httplib::Response& response, int status, const nlohmann::ordered_json& body)
{
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

// The error shape of the authentication routes: the HTTP status is repeated in the body as `code`,
// and `error_code` holds the name of the error.
void send_error(httplib::Response& response, int status, const std::string& code, const std::string& message)
{
    send_json(response, status, {{"code", status}, {"error_code", code}, {"msg", message}});
}

// Gives an empty string when the header is missing or has another scheme. user_of_token finds no
// dots in that and refuses it, so callers need no check of their own.
std::string bearer_token(const httplib::Request& request)
{
    const std::string header = request.get_header_value("Authorization");
    return header.starts_with("Bearer ") ? header.substr(7) : std::string();
}

} // namespace

// The signing secret is drawn anew for each instance, so a token from one fake is refused by
// another, and by the same program after a restart. The port is chosen by the system, which lets
// several fakes run side by side.
FakeAuth::FakeAuth(std::string publishable_key) : m_server(std::make_unique<httplib::Server>()), m_secret(random_hex(32)), m_key(std::move(publishable_key))
{
    // One handler takes every path of these methods, and handle() does the routing itself, so the
    // mode and key checks apply before any route is chosen.
    auto handler = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    m_server->Put(".*", handler);
    m_server->Delete(".*", handler);
    m_server->Options(".*", handler);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the fake authentication backend cannot listen on 127.0.0.1");
    // The port is already bound at this point, so origin() is right before the thread has begun to
    // accept.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits for the accept loop, so that a caller can connect, or call stop(), as soon as the
    // constructor returns.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeAuth::~FakeAuth() { stop(); }

// Can be called more than once: after the first call the thread is no longer joinable. The
// destructor relies on this when a test or the program has already stopped the server.
void FakeAuth::stop()
{
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string FakeAuth::origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

void FakeAuth::set_mode(Mode mode)
{
    std::lock_guard lock(m_mutex);
    m_mode = mode;
}

// Takes effect with the next request; sessions and codes already given out stay in the maps.
void FakeAuth::set_publishable_key(std::string key)
{
    std::lock_guard lock(m_mutex);
    m_key = std::move(key);
}

// Applies to tokens issued from now on, since the expiry is written into each token. A lifetime of
// zero gives tokens that are already expired, which lets a test reach the refresh path without
// waiting.
void FakeAuth::set_access_lifetime(std::chrono::seconds lifetime)
{
    std::lock_guard lock(m_mutex);
    m_access_lifetime = lifetime;
}

std::optional<std::string> FakeAuth::code_for(const std::string& email) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_codes.find(email);
    if (found == m_codes.end())
        return std::nullopt;
    return found->second;
}

// Takes the lock that user_of_token expects to be held. The mutex is not recursive, so code that
// already holds it must call user_of_token directly.
bool FakeAuth::accepts_access_token(const std::string& token) const
{
    std::lock_guard lock(m_mutex);
    return user_of_token(token).has_value();
}

// Called with the lock held.
nlohmann::ordered_json FakeAuth::user_json(const User& user) const
{
    return {{"id", user.id}, {"aud", "authenticated"}, {"role", "authenticated"}, {"email", user.email},
            {"email_confirmed_at", "2026-01-01T00:00:00Z"}, {"app_metadata", {{"provider", "email"}}},
            {"user_metadata", nlohmann::ordered_json::object()}, {"created_at", "2026-01-01T00:00:00Z"}};
}

// Called with the lock held.
nlohmann::ordered_json FakeAuth::new_session(const User& user)
{
    // Both times come from one reading of the clock, so `exp` minus `iat` is exactly the lifetime.
    const long long issued = now_seconds();
    const long long expires = issued + m_access_lifetime.count();
    const nlohmann::ordered_json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const nlohmann::ordered_json claims = {{"aud", "authenticated"}, {"exp", expires}, {"iat", issued},
                                           {"iss", origin() + std::string(kPrefix)}, {"sub", user.id}, {"email", user.email},
                                           {"role", "authenticated"}, {"session_id", random_hex(8)}};
    // The signature covers the encoded text of header and payload with the dot between them, not
    // the JSON. user_of_token can therefore check it on the token as received, without writing the
    // JSON again.
    const std::string signing_input = base64url(header.dump()) + "." + base64url(claims.dump());
    const std::string access_token = signing_input + "." + base64url(hmac_sha256(m_secret, signing_input));
    const std::string refresh_token = random_hex(16);
    // The refresh token is random text with no meaning of its own; this entry is what ties it to
    // the user.
    m_refresh_tokens[refresh_token] = user.email;
    return {{"access_token", access_token}, {"token_type", "bearer"}, {"expires_in", m_access_lifetime.count()},
            {"expires_at", expires}, {"refresh_token", refresh_token}, {"user", user_json(user)}};
}

// Called with the lock held.
std::optional<FakeAuth::User> FakeAuth::user_of_token(const std::string& token) const
{
    const auto last_dot = token.rfind('.');
    const auto first_dot = token.find('.');
    // A token needs two different dots. With none or just one there is no payload between them to
    // cut out.
    if (first_dot == std::string::npos || last_dot == first_dot)
        return std::nullopt;
    const std::string signing_input = token.substr(0, last_dot);
    // Comes before any decoding, so that only text signed with this instance's secret reaches the
    // JSON parser.
    if (base64url(hmac_sha256(m_secret, signing_input)) != token.substr(last_dot + 1))
        return std::nullopt;
    // The payload is ours (the signature matched): read its e-mail and expiry back.
    std::string payload = token.substr(first_dot + 1, last_dot - first_dot - 1);
    for (char& c : payload)
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    // Puts back the padding that base64url removed, as EVP_DecodeBlock takes whole groups of four:
    // 43 characters get one '='.
    while (payload.size() % 4 != 0)
        payload += '=';
    std::string decoded(3 * payload.size() / 4 + 1, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()), reinterpret_cast<const unsigned char*>(payload.data()),
                                       static_cast<int>(payload.size()));
    if (length < 0)
        return std::nullopt;
    decoded.resize(static_cast<std::size_t>(length));
    // EVP_DecodeBlock counts padding as zero bytes in its length, so a payload that needed padding
    // ends in one or two NULs. They must go before parsing; JSON text never ends in a NUL itself.
    while (!decoded.empty() && decoded.back() == '\0')
        decoded.pop_back();
    const auto claims = nlohmann::json::parse(decoded, nullptr, false);
    // The order matters: the members may only be read once they are known to exist, because
    // operator[] on a const object must not be given a missing key. A token counts as expired from
    // the very second in `exp`.
    if (!claims.is_object() || !claims.contains("exp") || !claims.contains("email") || claims["exp"].get<long long>() <= now_seconds())
        return std::nullopt;
    auto found = m_users.find(claims["email"].get<std::string>());
    if (found == m_users.end())
        return std::nullopt;
    return found->second;
}

void FakeAuth::handle(const httplib::Request& request, httplib::Response& response)
{
    // Control routes come before the lock and the mode check. Their setters take the same mutex
    // themselves, so holding it here would deadlock, and a test must still be able to leave the
    // unreachable mode.
    if (request.path.starts_with("/__fake/")) {
        handle_control(request, response);
        return;
    }
    std::lock_guard lock(m_mutex);
    if (m_mode == Mode::Unreachable) {
        // No cross-origin headers: to the page's client this is a connection that failed.
        response.status = 503;
        response.set_content("unreachable", "text/plain");
        return;
    }
    // The caller's own origin is sent back, not a wildcard, and Vary tells caches that the answer
    // depends on it. Other origins get no such header, but their request is still answered.
    const std::string page_origin = request.get_header_value("Origin");
    if (is_page_origin(page_origin)) {
        response.set_header("Access-Control-Allow-Origin", page_origin);
        response.set_header("Vary", "Origin");
    }
    // Preflights are answered before the key check, because a browser sends them without the
    // `apikey` header; it merely names it among the requested headers. A maximum age of 0 keeps
    // the browser from caching the answer.
    if (request.method == "OPTIONS") {
        response.status = 204;
        response.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
        response.set_header("Access-Control-Allow-Headers", request.get_header_value("Access-Control-Request-Headers"));
        response.set_header("Access-Control-Max-Age", "0");
        return;
    }
    // The test for an empty key is needed because a missing header reads as an empty string, which
    // would otherwise match.
    if (m_key.empty() || request.get_header_value("apikey") != m_key) {
        send_json(response, 401, {{"message", "Invalid API key"}});
        return;
    }
    if (!request.path.starts_with(kPrefix)) {
        send_error(response, 404, "not_found", "no route " + request.path);
        return;
    }
    const std::string route = request.path.substr(kPrefix.size());
    // An empty body counts as an empty object, and malformed JSON gives a discarded value instead
    // of an exception. `text` returns an empty string for both, as for a missing or non-text
    // member, so each route has just one case to refuse.
    const auto body = nlohmann::json::parse(request.body.empty() ? "{}" : request.body, nullptr, false);
    auto text = [&](const char* key) { return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string(); };

    if (request.method == "POST" && route == "/otp") {
        if (m_mode == Mode::RateLimited) {
            send_error(response, 429, "over_email_send_rate_limit", "email rate limit exceeded");
            return;
        }
        const std::string email = text("email");
        if (email.find('@') == std::string::npos) {
            send_error(response, 400, "validation_failed", "Unable to validate email address: invalid format");
            return;
        }
        // A returning address keeps its user and id. A new id is the fixed 24 characters plus 12
        // hex digits, which makes the 36 characters of a UUID.
        if (!m_users.contains(email))
            m_users[email] = User{"00000000-0000-4000-8000-" + random_hex(6), email};
        // Overwrites an earlier unused code, so only the latest one sent to an address works.
        m_codes[email] = eight_digits();
        send_json(response, 200, nlohmann::ordered_json::object());
        return;
    }
    if (request.method == "POST" && route == "/verify") {
        const std::string email = text("email");
        auto code = m_codes.find(email);
        // The check against end() must stay before the one that reads the code. A wrong code is
        // not erased, so the right one still works afterwards.
        if (text("type") != "email" || code == m_codes.end() || code->second != text("token")) {
            send_error(response, 403, "otp_expired", "Token has expired or is invalid");
            return;
        }
        // Erased before the session is made, so each code works once. at() finds the user, because
        // the code route stores a user before it stores a code.
        m_codes.erase(code);
        send_json(response, 200, new_session(m_users.at(email)));
        return;
    }
    if (request.method == "POST" && route == "/token" && request.get_param_value("grant_type") == "refresh_token") {
        auto found = m_refresh_tokens.find(text("refresh_token"));
        if (m_mode == Mode::RefuseRefresh || found == m_refresh_tokens.end()) {
            send_error(response, 400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
            return;
        }
        // Copied before the erase, which destroys the entry that `found` points to. Erasing is
        // what makes the tokens rotate: using the same one again gives the 400 above.
        const std::string email = found->second;
        m_refresh_tokens.erase(found);
        send_json(response, 200, new_session(m_users.at(email)));
        return;
    }
    if (request.method == "GET" && route == "/user") {
        auto user = user_of_token(bearer_token(request));
        if (!user) {
            send_error(response, 403, "bad_jwt", "invalid JWT: unable to parse or verify signature");
            return;
        }
        send_json(response, 200, user_json(*user));
        return;
    }
    // Ends all the user's sessions by dropping every refresh token of that address. Access tokens
    // already issued still pass until they expire, as nothing records them. The answer is 204 even
    // when the bearer token is not accepted.
    if (request.method == "POST" && route == "/logout") {
        if (auto user = user_of_token(bearer_token(request)))
            std::erase_if(m_refresh_tokens, [&](const auto& entry) { return entry.second == user->email; });
        response.status = 204;
        return;
    }
    send_error(response, 404, "not_found", "no route " + request.method + " " + route);
}

// Runs without the lock; the public methods it calls each take it for themselves. These routes
// need no key and work in every mode.
void FakeAuth::handle_control(const httplib::Request& request, httplib::Response& response)
{
    if (request.method == "GET" && request.path == "/__fake/code") {
        auto code = code_for(request.get_param_value("email"));
        if (!code)
            send_json(response, 404, {{"error", "no code was sent to that address"}});
        else
            send_json(response, 200, {{"code", *code}});
        return;
    }
    if (request.method == "POST" && request.path == "/__fake/token") {
        // Other fakes ask whether a bearer token is one this fake issued and still honours.
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        // Anything that is not a JSON object with a text token counts as not valid, so the asking
        // side always gets a 200 with a plain yes or no.
        const bool valid = body.is_object() && body.contains("access_token") && body["access_token"].is_string() &&
                           accepts_access_token(body["access_token"].get<std::string>());
        send_json(response, 200, {{"valid", valid}});
        return;
    }
    if (request.method == "POST" && request.path == "/__fake/mode") {
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (!body.is_object()) {
            send_json(response, 400, {{"error", "the body must be a JSON object"}});
            return;
        }
        // Handled first, so that an unknown mode returns before the key or the lifetime is
        // changed. A mode that is not text becomes an empty string, which the map does not
        // contain.
        if (body.contains("mode")) {
            const std::string mode = body["mode"].is_string() ? body["mode"].get<std::string>() : "";
            static const std::map<std::string, Mode> kModes = {
                {"normal", Mode::Normal}, {"rate_limited", Mode::RateLimited}, {"unreachable", Mode::Unreachable}, {"refuse_refresh", Mode::RefuseRefresh}};
            auto found = kModes.find(mode);
            if (found == kModes.end()) {
                send_json(response, 400, {{"error", "unknown mode"}});
                return;
            }
            set_mode(found->second);
        }
        if (body.contains("publishable_key") && body["publishable_key"].is_string())
            set_publishable_key(body["publishable_key"].get<std::string>());
        if (body.contains("access_ttl_s") && body["access_ttl_s"].is_number_integer())
            set_access_lifetime(std::chrono::seconds(body["access_ttl_s"].get<long long>()));
        send_json(response, 200, {{"ok", true}});
        return;
    }
    send_json(response, 404, {{"error", "no control route " + request.path}});
}

} // namespace ostrel::fakes
