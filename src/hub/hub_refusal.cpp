/*
 * Turns a failing reply of the hub into one sentence for the user. read_hub_answer takes the
 * status and the error headers, and reads the body only when no header gave a message.
 * hub_answer_words picks the wording from the error code and the status, and hub_refusal_text
 * joins it to what was asked. Messages from the hub pass through first_line, which repairs and
 * shortens them.
 */
#include "hub/hub_refusal.hpp"

#include <chrono>

#include "net/http_status.hpp"
#include "util/str_cat.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::hub {

namespace {

// Enough for the hub's error objects and messages; a refusal's body is never a file.
constexpr std::size_t kAnswerBytes = 2048;
// Compared with a length in bytes, so text outside ASCII is cut after fewer characters.
constexpr std::size_t kMessageCharacters = 200;
// The budget of the whole read loop, not of each piece.
constexpr auto kAnswerWait = std::chrono::milliseconds(1500);

// The first line of a text body, shortened; none when it is blank or looks like markup.
std::optional<std::string> first_line(std::string_view body)
{
    // Repaired before the cut, because the step back below relies on whole UTF-8 sequences.
    const std::string text = utf8::to_valid_lossy(body);
    std::string_view line = trim_white_space(std::string_view(text).substr(0, text.find('\n')));
    if (line.empty() || line.front() == '<')
        return std::nullopt;
    if (line.size() > kMessageCharacters) {
        std::size_t cut = kMessageCharacters;
        // Steps back over continuation bytes (10xxxxxx) so that no character is split: with a
        // three-byte character at bytes 199 to 201, line[200] is a continuation byte and the cut
        // moves to 199.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        return str_cat(line.substr(0, cut), "\u2026");
    }
    return std::string(line);
}

std::optional<std::string> message_of(std::string_view body)
{
    // Parsed without exceptions: a body that is not JSON comes back discarded and is read as plain
    // text.
    const auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (!parsed.is_discarded()) {
        if (parsed.is_object() && parsed.contains("error") && parsed["error"].is_string())
            return first_line(parsed["error"].get<std::string>());
        // JSON without a textual "error" gives no message, so its raw text is not shown.
        return std::nullopt;
    }
    return first_line(body);
}

bool code_is(const HubAnswer& answer, std::string_view code) { return answer.error_code && *answer.error_code == code; }

} // namespace

HubAnswer read_hub_answer(net::HttpStream& reply)
{
    HubAnswer answer;
    answer.status = reply.status();
    if (const auto code = reply.header("X-Error-Code"))
        answer.error_code = std::string(trim_white_space(*code));
    if (const auto message = reply.header("X-Error-Message"))
        answer.message = first_line(*message);
    std::string body;
    const auto until = std::chrono::steady_clock::now() + kAnswerWait;
    while (!answer.message && body.size() < kAnswerBytes && std::chrono::steady_clock::now() < until) {
        auto piece = reply.read(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
        if (!piece || piece->kind == net::BodyPiece::Kind::End)
            break;
        body += piece->bytes;
    }
    reply.stop();
    // The last piece may have run past the limit, hence the cut.
    if (!answer.message && !body.empty())
        answer.message = message_of(body.substr(0, kAnswerBytes));
    return answer;
}

std::string hub_answer_words(std::string_view hub_host, const HubAnswer& answer)
{
    const int status = answer.status;
    // Tested before the status, since a gated repository answered with 401 or 403 would otherwise
    // get the general token advice.
    if (code_is(answer, "GatedRepo"))
        return str_cat("the model is gated \u2014 accept its terms on ", hub_host,
                       " and add an access token in Settings to download it");
    if (status == 404 || code_is(answer, "RepoNotFound") || code_is(answer, "EntryNotFound") ||
        code_is(answer, "RevisionNotFound"))
        return "not found";
    if (status == 401 || status == 403)
        return "no access \u2014 an access token in Settings may be needed";
    if (status == 429)
        return "too many requests \u2014 add an access token in Settings, or try again shortly";
    if (status >= 500 && status <= 599)
        return "the hub is unavailable \u2014 try again later";
    return "an unexpected answer";
}

std::string hub_refusal_text(std::string_view hub_host, std::string_view asked, const HubAnswer& answer)
{
    std::string text = str_cat(asked, " failed: ", hub_answer_words(hub_host, answer), " (HTTP ", net::status_text(answer.status));
    if (answer.message)
        text += str_cat(": ", *answer.message);
    text += ")";
    return text;
}

} // namespace ostrel::hub
