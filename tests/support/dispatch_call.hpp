#pragma once

// One call of the dispatcher as the page makes it (a command name and a JSON argument object),
// waited for until it is answered. For tests that run an App and its dispatcher in the process.

#include <string>

#include <nlohmann/json.hpp>

namespace ostrel {
class Dispatcher;
}

namespace ostrel::testing {

struct Answer {
    bool ok = false;
    nlohmann::json value; // the result, or the refusal text as a JSON string
    nlohmann::ordered_json ordered; // the same with its keys in the order they were sent

    // The refusal text; for an answer that is not a refusal, the result as JSON text.
    std::string refusal() const { return value.is_string() ? value.get<std::string>() : value.dump(); }
};

// Hands the call to `dispatcher` and blocks until its responder has answered.
Answer dispatch_and_wait(Dispatcher& dispatcher, const std::string& command, const nlohmann::json& args);

} // namespace ostrel::testing
