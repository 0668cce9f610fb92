#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The secret commands: has_secret, set_secret, delete_secret, get_secret_masked, list_secrets,
// get_auth_session, migrate_secrets_to_keychain.
void bind_secrets_commands(CommandHandlers& handlers);

} // namespace ostrel
