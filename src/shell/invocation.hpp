#pragma once

// One call of the page: the command's name, its payload (a JSON object of arguments, raw bytes, or
// both: arguments with bytes beside them), the request's headers and the responder through which it
// is answered exactly once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {

// The rest of a JSON text still being written: each call gives the pieces written next (an empty
// list once the text is complete, and nothing is to be asked after that), or the failure that
// ended the writing. Called on one thread at a time.
using JsonTextRest = std::function<Result<std::vector<std::string>>()>;

// A result already written as JSON text by its command, in the pieces it was written in: the text
// is their concatenation. An answer of hundreds of MB is then never a JSON tree and a copy of it as
// text besides, nor copied into one string: it is sent as it is, piece after piece.
//
// A text may come unfinished: `pieces` its beginning, `rest` what writes the remainder. A transport
// that sends the answer while it is written asks for the rest as it sends; the responder completes
// the text for any other, so that only a transport that asked for it ever sees an unfinished one.
struct JsonText {
    JsonText() = default;
    explicit JsonText(std::string text) { pieces.push_back(std::move(text)); }
    explicit JsonText(std::vector<std::string> written) : pieces(std::move(written)) {}
    JsonText(std::vector<std::string> beginning, JsonTextRest still_written)
        : pieces(std::move(beginning)), rest(std::move(still_written))
    {
    }

    std::vector<std::string> pieces;
    JsonTextRest rest; // empty when the text is complete

    std::size_t size() const;
    // Asks for the rest until the text is complete; fails as the writing failed.
    Result<void> complete();
    // The pieces as one string (a copy of them all, which a transport that sends them one after
    // another never needs). Only for a complete text.
    std::string joined() &&;
};

using RawBytes = std::vector<std::uint8_t>;

// A one-shot answer channel. The first resolve or reject is delivered; later ones are ignored. A
// responder dropped without an answer rejects the call, so the page never waits forever.

class Responder {
public:
    // `ok` true: `value` is the result; false: `value` is the rejection text as a JSON string.
    using Callback = std::function<void(bool ok, const nlohmann::ordered_json& value)>;

    // Given a result written as JSON text, taking it over.
    using TextCallback = std::function<void(JsonText&& json_text)>;

    // Given a result of bytes (a file's, a PDF's), taking them over: sent as the body itself.
    using BytesCallback = std::function<void(RawBytes&& bytes)>;

    // Without `text_callback`, a result given as JSON text is parsed and goes to `callback`; without
    // `bytes_callback`, bytes go to `callback` as a JSON binary value.
    explicit Responder(Callback callback, TextCallback text_callback = {}, BytesCallback bytes_callback = {})
        : m_callback(std::move(callback)), m_text_callback(std::move(text_callback)),
          m_bytes_callback(std::move(bytes_callback))
    {
    }

    // Lets a result given as JSON text reach `text_callback` unfinished, its rest written while the
    // transport sends it. Without this, such a text is completed first (and a failure of its rest
    // rejects the call), for transports that need the whole text.
    void take_unfinished_text() { m_takes_unfinished_text = true; }
    ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    void resolve(const nlohmann::ordered_json& value) { answer(true, value); }
    void resolve(JsonText result);
    void resolve_bytes(RawBytes bytes);
    void reject(const std::string& message) { answer(false, nlohmann::ordered_json(message)); }
    bool answered() const { return m_used.load(); }

private:
    void answer(bool ok, const nlohmann::ordered_json& value);

    Callback m_callback;
    TextCallback m_text_callback;
    BytesCallback m_bytes_callback;
    bool m_takes_unfinished_text = false;
    std::atomic<bool> m_used{false};
};

// The largest request body one call may carry, in the window and in the bridge alike: room for
// documents of tens of MB and for the bytes of a binary save (sent as they are). A bigger body is
// refused with kRequestBodyTooLarge before it is read whole or parsed.
inline constexpr std::size_t kMaxRequestBodyBytes = std::size_t{256} * 1024 * 1024;
inline constexpr std::string_view kRequestBodyTooLarge =
    "The request body is larger than 256 MiB, the most one call may carry.";

// Who made a call: the label of the window whose page called, and whether that page is of the
// application's own origin (the window loads only its own pages; the bridge checks each request's
// Origin). The shell's operations are granted by these two.
struct InvocationCaller {
    std::string window_label = "main";
    bool local_origin = true;
};

// The name of the header that marks a body of arguments with bytes beside them: its value is the
// length of the JSON text the body opens with; the bytes follow it.
inline constexpr std::string_view kArgumentsLengthHeader = "x-ostrel-arguments-length";

// A call's JSON arguments and the bytes sent beside them, in the one buffer they came in: the
// bytes are `body` from `bytes_at` on (the JSON text before them is no longer needed).
struct ArgumentsWithBytes {
    nlohmann::ordered_json arguments;
    RawBytes body;
    std::size_t bytes_at = 0;

    std::span<const std::uint8_t> bytes() const { return std::span<const std::uint8_t>(body).subspan(bytes_at); }
};

using InvocationPayload = std::variant<nlohmann::ordered_json, RawBytes, ArgumentsWithBytes>;

struct Invocation {
    std::string name;
    InvocationPayload payload = nlohmann::ordered_json::object();
    std::map<std::string, std::string> headers; // names in lower case
    std::shared_ptr<Responder> responder;
    InvocationCaller caller;
    // The thread that delivers the call does nothing but wait for its answer (a call thread
    // of the browser bridge): an asynchronous command runs on it rather than on the worker pool,
    // which would add two thread hand-offs to the call and nothing else.
    bool delivered_by_waiting_thread = false;
    // Where the transport can tell that its caller has gone (the bridge: the connection closed while
    // the call runs, or, for a call answered by way of the event stream, the page dropped it or its
    // stream is gone), starts watching for that and gives the token it then stops; empty where it
    // cannot. Called at most once, by a long call that stops its work when nobody waits for it.
    std::function<std::stop_token()> watch_caller;
};

} // namespace ostrel
