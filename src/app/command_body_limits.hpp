#pragma once

// The body limits of the commands whose arguments have a limit of their own (shell/body_limit.hpp):
// each is the most a body holding an accepted argument can take, so no call that the command would
// take is refused, and a bigger body is refused with the command's own text before it is parsed.

#include <string_view>

#include "shell/body_limit.hpp"

namespace ostrel {

// The limit of `command`; the general one for every command without a limit of its own.
BodyLimit command_body_limit(std::string_view command);

} // namespace ostrel
