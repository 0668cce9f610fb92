#pragma once

// The chat engine's handle as the local provider sees it (`providers::LocalChatEngine`).

#include <memory>

#include "engine/chat_engine.hpp"
#include "providers/local/local_chat_engine.hpp"

namespace ostrel {

std::shared_ptr<providers::LocalChatEngine> local_chat_engine_for(std::shared_ptr<engine::ChatEngineHandle> handle);

} // namespace ostrel
