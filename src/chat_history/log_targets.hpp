#pragma once

// The log target of the chat history and its commands (loggers from util/log.hpp). Its lines begin
// with "[chat] " or with the name of the operation in brackets.

namespace ostrel::chat_history {

inline constexpr const char* k_chat_history_log_target = "ostrel_lib::commands::chat_history";

} // namespace ostrel::chat_history
