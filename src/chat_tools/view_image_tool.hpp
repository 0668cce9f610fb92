#pragma once

// view_image: a picture that the open document embeds, handed to the model. The model names the
// image by the path written in the Markdown; the tool checks that the document really embeds it,
// resolves it against the document's folder and then the workspace root, never outside the
// workspace once links are resolved, checks type, size and file signature, and gives the file's
// bytes in Base64. An image already shown in this turn is not sent again while the model still
// sees it. Reads files only; the file is opened on its canonical path without following a link
// and never read beyond the size limit. A file with more than one hard link counts as outside
// the workspace (its other names may lie anywhere, a chat picture of the data folder say), and
// the system's own files are never shown.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "chat_tools/tool_dispatch.hpp"
#include "filesystem/protected_paths.hpp"

namespace ostrel::chat_tools {

inline constexpr std::uint64_t kMaxImageBytes = 3 * 1024 * 1024;

struct ViewImageRequest {
    std::string_view document_text;
    const std::optional<std::string>& document_path;
    std::span<const std::string> workspace_roots;
    // The system's own places (protected_paths.hpp): an image there is refused with the write
    // guard's reading text, even inside the workspace. Nothing: none known (a tool test alone).
    std::optional<ProtectedPlaces> protected_places;
    ShownImages& shown_images;
    std::string_view tool_call_id;
    // Whether the result of the tool call with this id still shows its image to the model.
    std::function<bool(std::string_view)> still_visible;
};

ToolCallOutcome view_image(const nlohmann::ordered_json& input, ViewImageRequest request);

// Whether a tool result of the call `tool_call_id` with its image still attached stands in the
// conversation or among the results gathered in the current step.
bool is_image_still_visible(const ConversationView& conversation, std::string_view tool_call_id);

} // namespace ostrel::chat_tools
