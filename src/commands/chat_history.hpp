#pragma once

#include "app/dispatcher.hpp"

namespace ostrel {

// The chat history commands: get_chat_messages, save_chat_message, save_chat_messages_batch,
// clear_chat_messages, delete_chat_message, rekey_chat_messages, clear_all_chat_messages and
// search_chat_messages; and the picture commands save_chat_attachment, read_chat_attachment and
// gc_chat_attachments.
void bind_chat_history_commands(CommandHandlers& handlers);

} // namespace ostrel
