#pragma once

// The picture store of the chats: one file `<id>.<ext>` per picture in the folder `chat-attachments`
// of the application data folder, named by the SHA-256 of its bytes (64 lowercase hexadecimal
// digits) and the extension of its type. Nothing else is kept: which pictures are in use is read
// from the stored messages when a collection asks (attachment_collection.hpp).
//
// No lock covers the folder. These properties hold instead:
// - two saves of the same bytes and type give the same name and the same content;
// - the final name only ever appears through the rename of a completely written temporary file;
// - a save of bytes whose file exists leaves the file's modification time at the time of that save
//   (the file is touched, or written again when touching fails), and a collection never removes a
//   file modified within the last minute (a week for a sweep), so a picture saved just before the
//   message that names it survives a collection in between.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {
class App;
}

namespace ostrel::chat_history {

inline constexpr std::string_view kAttachmentFolderName = "chat-attachments";
inline constexpr std::size_t kMaxAttachmentBytes = 5 * 1024 * 1024;

// The allowed picture types, in the order collections try their extensions.
struct AttachmentType {
    std::string_view mime;
    std::string_view extension;
};
inline constexpr AttachmentType kAttachmentTypes[] = {
    {"image/png", "png"},
    {"image/jpeg", "jpg"},
    {"image/webp", "webp"},
    {"image/gif", "gif"},
};

// The extension of `mime`, compared exactly (no parameters, no other spelling or letter case);
// otherwise "Unsupported attachment type: <mime>".
Result<std::string_view> attachment_extension_for_mime(std::string_view mime);

// True for exactly 64 characters, each a digit or a lowercase letter a to f.
bool is_attachment_id(std::string_view text);

// The store's folder, created with its parents when missing. Fails with "Could not resolve app
// data directory" or "Could not create attachment storage: <system error>".
Result<std::filesystem::path> attachment_store_dir(const App& app);

// The path of `<id>.<ext>` in the store, for every reader of the store. Checks the id ("Invalid
// attachment id"), then the type, then gets the folder (so even a lookup creates it); it does not
// check that the file exists.
Result<std::filesystem::path> resolve_attachment_path(const App& app, std::string_view id, std::string_view mime);

// What a save gives back: the id, the type as the request named it, the number of bytes.
struct SavedAttachment {
    std::string id;
    std::string mime;
    std::uint64_t byte_size = 0;
};
nlohmann::ordered_json to_json(const SavedAttachment& saved);

// Saves a picture sent as the raw body of a call (`body` null when the call sent JSON instead) with
// its type in the header `x-attachment-mime` (`mime_header`, none when missing). The checks, in
// this order, each ending the call with nothing written:
//   "Attachment bytes must be sent on the binary channel"
//   "Attachment is empty"
//   "Attachment exceeds the 5 MB limit"                  (more than 5,242,880 bytes)
//   "Unsupported attachment type: <header>"             (a header with bytes other than tab and
//                                                        visible ASCII counts as empty)
// then the folder's errors, and "Could not save attachment: <system error>" when the file cannot
// be written. A file of these bytes and type that exists is only touched.
Result<SavedAttachment> store_chat_attachment(const App& app, const std::vector<std::uint8_t>* body,
                                              const std::optional<std::string>& mime_header);

// The stored bytes of a picture; any failure to read the file is "Attachment not found".
Result<std::vector<std::uint8_t>> read_chat_attachment(const App& app, std::string_view id, std::string_view mime);

} // namespace ostrel::chat_history
