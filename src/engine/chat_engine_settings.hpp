#pragma once

// The chat engine's settings in the key-value settings table. The readers never fail: a read
// error, a missing row or unreadable text give the default.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "engine/chat_engine.hpp"

namespace ostrel {

class Database;

namespace engine {

inline constexpr std::chrono::minutes kDefaultIdleLimit{30};
inline constexpr std::uint64_t kMaxIdleMinutes = 10080; // seven days

// The value of `local_context_window_value` (untrimmed, also when empty) when
// `local_context_window_mode` is exactly "manual" and the value row exists; otherwise "auto".
ContextWindowSetting read_context_window_setting(Database& database);

// `local_chat_model` when present and not empty (untrimmed).
std::optional<std::string> read_local_chat_model(Database& database);

// Stores the chosen chat model under `local_chat_model` ("" clears the choice), creating the row
// or replacing its value, with `updated_at` now. Fails with SQLite's message; nothing changes then.
Result<void> save_local_chat_model(Database& database, std::string_view model_id);

// `local_idle_unload_minutes`: none (never unload) for 0, that many minutes for 1 to 10080, and
// 30 minutes for anything else.
std::optional<std::chrono::minutes> read_idle_unload_setting(Database& database);

// The same rule on the stored text (none: no row). The text is trimmed, then read as an unsigned
// decimal integer with an optional leading "+".
std::optional<std::chrono::minutes> idle_limit_from_setting(const std::optional<std::string>& text);

} // namespace engine
} // namespace ostrel
