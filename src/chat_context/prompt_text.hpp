#pragma once

// The clipping of user and document text quoted into a prompt (`clip_prompt_snippet`) and the
// escaping that keeps such text from opening or closing a frame (`escape_frame_tags`), as the
// blocks of this folder use them. Both live with the documents, which quote text in their own
// prompts; the frame escaping is moving to a header of its own there, which is taken when present.

#if __has_include("documents/memory/frame_tags.hpp")
#include "documents/memory/frame_tags.hpp"
#endif
#include "documents/neighbours/prompt_snippet.hpp"

namespace ostrel::chat_context {

using documents::clip_prompt_snippet;
using documents::escape_frame_tags;

} // namespace ostrel::chat_context
