#include "chat_history/attachment_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "filesystem/atomic_write.hpp"
#include "filesystem/file_read.hpp"
#include "shell/app.hpp"
#include "util/content_hash.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::chat_history {

namespace {

// The header as text; a value with any byte other than tab or visible ASCII counts as empty.
std::string header_text(const std::optional<std::string>& header)
{
    if (!header)
        return {};
    for (unsigned char byte : *header) {
        if (byte != '\t' && (byte < 0x20 || byte > 0x7e))
            return {};
    }
    return *header;
}

// Sets the modification time of an existing file to now. False when the file cannot be opened or
// its time cannot be set; the caller then writes the file again, which sets the time as well.
bool touch_attachment_file(const std::filesystem::path& path)
{
    // Opened for appending, so the content is never touched.
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (file.get() < 0)
        return false;
    return ::futimens(file.get(), nullptr) == 0;
}

} // namespace

Result<std::string_view> attachment_extension_for_mime(std::string_view mime)
{
    for (const auto& type : kAttachmentTypes) {
        if (type.mime == mime)
            return type.extension;
    }
    return fail("Unsupported attachment type: ", mime);
}

bool is_attachment_id(std::string_view text)
{
    if (text.size() != 64)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

Result<std::filesystem::path> attachment_store_dir(const App& app)
{
    auto data_dir = app.app_data_dir();
    if (!data_dir)
        return fail("Could not resolve app data directory");
    auto folder = *data_dir / kAttachmentFolderName;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return fail("Could not create attachment storage: ", os_error_text(error));
    return folder;
}

Result<std::filesystem::path> resolve_attachment_path(const App& app, std::string_view id, std::string_view mime)
{
    if (!is_attachment_id(id))
        return fail("Invalid attachment id");
    auto extension = OSTREL_TRY(attachment_extension_for_mime(mime));
    auto folder = OSTREL_TRY(attachment_store_dir(app));
    return folder / str_cat(id, ".", extension);
}

nlohmann::ordered_json to_json(const SavedAttachment& saved)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = saved.id;
    out["mime"] = saved.mime;
    out["byteSize"] = saved.byte_size;
    return out;
}

Result<SavedAttachment> store_chat_attachment(const App& app, const std::vector<std::uint8_t>* body,
                                              const std::optional<std::string>& mime_header)
{
    if (body == nullptr)
        return fail("Attachment bytes must be sent on the binary channel");
    const std::string mime = header_text(mime_header);
    if (body->empty())
        return fail("Attachment is empty");
    if (body->size() > kMaxAttachmentBytes)
        return fail("Attachment exceeds the ", kMaxAttachmentBytes / (1024 * 1024), " MB limit");
    auto extension = OSTREL_TRY(attachment_extension_for_mime(mime));
    const std::string_view bytes(reinterpret_cast<const char*>(body->data()), body->size());
    SavedAttachment saved{sha256_hex(bytes), mime, body->size()};
    auto folder = OSTREL_TRY(attachment_store_dir(app));
    const auto path = folder / str_cat(saved.id, ".", extension);

    // Same name, same bytes: an existing file only needs its time refreshed, which is what keeps a
    // collection in the next minute from taking it. Where the time cannot be set the file is
    // written again instead, which refreshes it as well.
    if (touch_attachment_file(path))
        return saved;
    if (auto written = atomic_write(path, bytes); !written)
        return fail("Could not save attachment: ", written.error().system_message());
    return saved;
}

Result<std::vector<std::uint8_t>> read_chat_attachment(const App& app, std::string_view id, std::string_view mime)
{
    auto path = OSTREL_TRY(resolve_attachment_path(app, id, mime));
    auto bytes = read_file_bytes(path);
    if (!bytes)
        return fail("Attachment not found");
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

} // namespace ostrel::chat_history
