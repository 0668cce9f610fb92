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
    // The result with its keys in the order the handler wrote them, or the refusal text as a JSON
    // string. Compare with nlohmann::ordered_json to check an order; sorted() when it is no matter.
    nlohmann::ordered_json value;

    // The result with its keys sorted, equal to a nlohmann::json of the same members.
    nlohmann::json sorted() const { return nlohmann::json(value); }

    // The refusal text; for an answer that is not a refusal, the result as JSON text.
    std::string refusal() const { return value.is_string() ? value.get<std::string>() : value.dump(); }
};

// Hands the call to `dispatcher` and blocks until its responder has answered.
Answer dispatch_and_wait(Dispatcher& dispatcher, const std::string& command, const nlohmann::json& args);
// The same with `bytes` sent beside the arguments, as the page sends a file's or a picture's bytes.
Answer dispatch_and_wait(Dispatcher& dispatcher, const std::string& command, const nlohmann::json& args,
                         const std::string& bytes);

} // namespace ostrel::testing
