/*
 * Makes the dispatcher's callback-style call synchronous: the responder fulfils a promise and the
 * caller blocks on its future. Both public overloads build a payload and share that one path.
 */
#include "support/dispatch_call.hpp"

#include <future>
#include <memory>

#include "app/dispatcher.hpp"
#include "shell/invocation.hpp"

namespace ostrel::testing {

namespace {

Answer dispatch_payload_and_wait(Dispatcher& dispatcher, const std::string& command, InvocationPayload payload)
{
    // Shared with the responder's lambda, so the promise lives as long as either side needs it. It
    // takes one value; a second set_value would throw.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    Invocation invocation;
    invocation.name = command;
    invocation.payload = std::move(payload);
    invocation.responder = std::make_shared<Responder>([promise](bool ok, const nlohmann::ordered_json& value) {
        promise->set_value({ok, value});
    });
    dispatcher.handle(std::move(invocation));
    // There is no timeout: a command that is never answered blocks the test here.
    return future.get();
}

} // namespace

Answer dispatch_and_wait(Dispatcher& dispatcher, const std::string& command, const nlohmann::json& args)
{
    return dispatch_payload_and_wait(dispatcher, command, nlohmann::ordered_json(args));
}

Answer dispatch_and_wait(Dispatcher& dispatcher, const std::string& command, const nlohmann::json& args,
                         const std::string& bytes)
{
    ArgumentsWithBytes framed;
    framed.arguments = nlohmann::ordered_json(args);
    const std::string text = args.dump();
    // The body is the JSON text directly followed by the raw bytes, and bytes_at marks the border:
    // for {"a":1} it is 7.
    framed.body.assign(text.begin(), text.end());
    framed.body.insert(framed.body.end(), bytes.begin(), bytes.end());
    framed.bytes_at = text.size();
    return dispatch_payload_and_wait(dispatcher, command, std::move(framed));
}

} // namespace ostrel::testing
