#pragma once

// The clipping of user and document text quoted into a prompt (`clip_prompt_snippet`), the
// escaping that keeps such text from opening or closing a frame (`escape_frame_tags`) and the
// memory block's prompt form, as the blocks of this folder use them. They live with the
// document memory, below the documents, which quote text in their own prompts.

#include "document_memory/frame_tags.hpp"
#include "document_memory/memory_block.hpp"
#include "document_memory/prompt_snippet.hpp"

namespace ostrel::chat_context {

using document_memory::clip_prompt_snippet;
using document_memory::escape_frame_tags;
using document_memory::render_memory_block;

} // namespace ostrel::chat_context
