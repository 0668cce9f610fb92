#pragma once

// `create_provider`: the provider one request is served by. Callers make one per request or
// command and drop it afterwards.
//
// - Cloud: the cloud proxy at the origin start-up registered (fixed in the program; only the test
//   flavour may point it at a loopback fake), with the user's token. Without a token, or with the
//   empty one: "Cloud mode requires authentication token".
// - Local: the token is ignored. The local chat engine registered at start-up, with the saved
//   engine settings applied first when a database is given. Without a registered engine:
//   "The local AI engine is not available in this build."

#include <memory>
#include <optional>
#include <string>

#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel {
class App;
class Database;
} // namespace ostrel

namespace ostrel::providers {

Result<std::shared_ptr<LLMProvider>> create_provider(ProviderType provider, const std::optional<std::string>& auth_token,
                                                     Database* db, App& app);

} // namespace ostrel::providers
