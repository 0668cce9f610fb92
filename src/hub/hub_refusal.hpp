#pragma once

// What the hub answered when it did not give what was asked, in words a person reads: the same
// sentence for a search, a file listing, a header read and a download. The hub's status decides
// the words (its error code header, "GatedRepo" or "RepoNotFound", first), and the hub's own short
// message follows the status:
//   "the model search for “qwen” failed: no access (HTTP 403 Forbidden: Container policy …)"
//   "the download of SmolLM3-3B (Q4_K_M) failed: the model is gated — accept its terms on … (HTTP 401 Unauthorized)"

#include <optional>
#include <string>
#include <string_view>

#include "net/http_client.hpp"

namespace ostrel::hub {

struct HubAnswer {
    int status = 0;
    std::optional<std::string> error_code; // the hub's X-Error-Code header
    std::optional<std::string> message;    // X-Error-Message, else the body's "error", else its first line
};

// The answer of a failing reply: its status, its error headers and at most a short stretch of its
// body, read within a second or two; the rest of the body is dropped.
HubAnswer read_hub_answer(net::HttpStream& reply);

// "gated", "not found", "no access", "too many requests", "the hub is unavailable" or "an
// unexpected answer", with what the user can do where there is something.
std::string hub_answer_words(std::string_view hub_host, const HubAnswer& answer);

// "<asked> failed: <words> (HTTP <status and phrase>[: <the hub's message>])".
std::string hub_refusal_text(std::string_view hub_host, std::string_view asked, const HubAnswer& answer);

} // namespace ostrel::hub
