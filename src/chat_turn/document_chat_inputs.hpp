#pragma once

// What the document chat command gathers for a turn before it starts: the stored conversation
// without the new message the page saved just before, the message's pictures and, for the cloud,
// as many earlier pictures as the request's image budget allows, the document's index row, the
// memory block from the head of the file, and the workspace root that holds the file.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chat_context/user_context.hpp"
#include "filesystem/document_frontmatter.hpp"
#include "providers/llm_provider.hpp"
#include "util/result.hpp"

namespace ostrel {
class App;
class Database;
class OstrelConfig;
} // namespace ostrel

namespace ostrel::chat_turn {

// The raw picture bytes a cloud turn is filled with (6,500,000 characters of Base64).
inline constexpr std::size_t kHistoryImageBudget = 4'875'000;
// The first read of a document file when looking for its front matter.
inline constexpr std::size_t kFrontmatterHeadBytes = 65'536;
inline constexpr std::string_view kNoSummary = "No summary available.";

// Removes the last message when it is the user's and its text equals `message` byte for byte.
void drop_trailing_duplicate(std::vector<providers::ChatMessage>& history, std::string_view message);

// The size and the bytes of a stored picture; "Attachment not found" when the file is missing,
// and the store's own texts for a bad id or type.
Result<std::uint64_t> attachment_file_size(const App& app, std::string_view id, std::string_view mime);
Result<std::string> read_attachment_file(const App& app, std::string_view id, std::string_view mime);

// The message's pictures in order; their bytes (Base64) only for the cloud, and empty when the
// file cannot be read.
std::vector<providers::ChatAttachment> message_attachments(const App& app,
                                                           std::span<const chat_context::AttachmentMetaIn> references,
                                                           bool cloud);

// Fills the earlier pictures, newest first, while they fit what the message's own pictures leave
// of the budget; a picture that does not fit is skipped and older, smaller ones may still come.
void load_history_images(const App& app, std::vector<providers::ChatMessage>& history,
                         std::span<const providers::ChatAttachment> current);

struct ChatDocumentRow {
    std::string id;
    std::string title;
    std::string summary; // empty when NULL
    std::optional<std::string> file_path;
};

Result<std::optional<ChatDocumentRow>> load_chat_document_row(Database& database, std::string_view document_id);

// The memory block of the front matter at the head of the file, or nothing (never an error).
std::optional<DocumentMemoryBlock> read_frontmatter_head(const std::filesystem::path& path);

// The longest resolved workspace root of the settings that contains `file_path`, or nothing.
std::optional<std::string> containing_workspace_root(const OstrelConfig& config, std::string_view file_path);

} // namespace ostrel::chat_turn
