#pragma once

// The page's long calls on the bridge (an import, an export, a model's answer), which hold no
// connection while they run. A browser keeps at most six connections to one host and the page's
// event stream holds one of them: calls that held theirs for minutes would leave a save none.
//
// Such a call comes with the ids the page gave it and its own page ("x-ostrel-call",
// "x-ostrel-page"). The bridge answers it at once with 202 and runs it; its answer, when it comes,
// is kept here and the page's event stream is told "bridge:answered" {"call": <id>}; the page then
// asks for it (POST /calls/answer {"call"}), and it is sent as the call's own answer would have been.
//
// Lifecycle of a call: begin() -> running -> answered() (the answer kept) -> take() (given to the
// page, forgotten). It is forgotten before its end, and its stop token stopped (a long call that
// watches its caller then stops its work: an import's child is killed), when the page drops it
// (the page's abort: POST /calls/drop {"call"}), or when its page is gone: no event stream of
// that page has been open for kPageGoneAfter (kPageNeverOpenedAfter for a page whose stream has
// not opened since the call began). A page counts by its session's token and its own id, so
// another session cannot keep it alive or take its answers.
//
// Thread-safe: calls begin and end on call threads, streams open and close and the time is told
// on the loop's.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/invocation.hpp"

namespace ostrel {

inline constexpr std::chrono::seconds kPageGoneAfter{3};
inline constexpr std::chrono::seconds kPageNeverOpenedAfter{10};

// A call's answer: as a value, as the JSON text its command wrote, or as bytes (taken over, not
// copied).
struct CallAnswer {
    bool ok = false;
    nlohmann::ordered_json value;
    std::optional<JsonText> text;
    std::optional<RawBytes> bytes;
};

// Whether `id` may name a call or a page: 8 to 64 letters, digits and hyphens.
bool is_call_id(std::string_view id);

// The page a session's stream or call belongs to.
std::string page_key(std::string_view token, std::string_view page);

class CallsAnsweredByEvent {
public:
    using Clock = std::chrono::steady_clock;
    // Tells the event streams of `page` (a page_key) that `call` has its answer.
    using Tell = std::function<void(const std::string& page, const std::string& call)>;

    explicit CallsAnsweredByEvent(Tell tell) : m_tell(std::move(tell)) {}

    // A new call of `page`; the token that stops once its page dropped it or is gone. Nothing when
    // `call` names a call already known.
    std::optional<std::stop_token> begin(const std::string& page, const std::string& call);
    // Keeps the answer of `call` and tells its page; dropped when the call was forgotten.
    void answered(const std::string& call, CallAnswer answer);

    enum class State { Running, Answered, Unknown };
    // The state of `call` of `page`; with Answered, its answer, which is forgotten here.
    State take(const std::string& page, const std::string& call, CallAnswer& answer);
    // The page gave up `call`: it stops, its answer goes.
    void drop(const std::string& page, const std::string& call);

    void stream_opened(const std::string& page);
    void stream_closed(const std::string& page);
    // Stops and forgets the calls of the pages that are gone by `now`.
    void check(Clock::time_point now);
    // Stops and forgets every call: the bridge stops, and no page will ask for an answer.
    void stop_all();
    bool has_calls() const;

private:
    struct Call {
        std::string page;
        Clock::time_point began;
        std::stop_source stop;
        std::optional<CallAnswer> answer;
    };
    struct Page {
        int open_streams = 0;
        std::optional<Clock::time_point> closed_at; // when its last stream closed
    };

    Tell m_tell;
    mutable std::mutex m_mutex;
    std::map<std::string, Call, std::less<>> m_calls;
    std::map<std::string, Page, std::less<>> m_pages;
};

} // namespace ostrel
