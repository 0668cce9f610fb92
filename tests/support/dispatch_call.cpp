#include "support/dispatch_call.hpp"

#include <future>
#include <memory>

#include "app/dispatcher.hpp"
#include "shell/invocation.hpp"

namespace ostrel::testing {

Answer dispatch_and_wait(Dispatcher& dispatcher, const std::string& command, const nlohmann::json& args)
{
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    Invocation invocation;
    invocation.name = command;
    invocation.payload = nlohmann::ordered_json(args);
    invocation.responder = std::make_shared<Responder>([promise](bool ok, const nlohmann::ordered_json& value) {
        promise->set_value({ok, value});
    });
    dispatcher.handle(std::move(invocation));
    return future.get();
}

} // namespace ostrel::testing
