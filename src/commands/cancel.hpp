#pragma once

#include <optional>
#include <stop_token>

#include "app/command_call.hpp"
#include "app/dispatcher.hpp"
#include "runtime/cancel_registry.hpp"

namespace ostrel {

// Stopping a running chat turn: cancel_chat.
void bind_cancel_commands(CommandHandlers& handlers);

// The Stop of a one-call command (a recipe run, an inline insert, a fix): when the page sends a
// "cancelKey", the call is registered under it for as long as this object lives, and a
// cancel_chat with that key ends the model call under way. Without a key the call runs to its end.
class OptionalCancel {
public:
    static Result<OptionalCancel> from_call(CommandCall& call);

    std::stop_token stop_token() const { return m_registration ? m_registration->stop_token() : std::stop_token(); }

private:
    std::optional<CancelRegistration> m_registration;
};

} // namespace ostrel
