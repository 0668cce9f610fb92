/*
 * Takes an image path named by the model through a chain of checks and ends with a Base64 picture
 * or a refusal text. The order matters: first the path is judged as text, then it is resolved to a
 * canonical file inside the workspace root, and only then are type, size and content looked at.
 * The shown-images map, lent by the request, ties a canonical path to the call that showed it and
 * gains an entry only when a picture has passed every check. is_image_still_visible searches a
 * conversation for such an earlier result, the question that the request's still_visible callback
 * asks.
 */
#include "chat_tools/view_image_tool.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "chat_tools/image_path.hpp"
#include "filesystem/write_guard.hpp"
#include "util/base64.hpp"
#include "util/str_cat.hpp"
#include "util/text_case.hpp"
#include "util/white_space.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::chat_tools {

namespace {

struct ImageType {
    std::string_view extension;
    std::string_view media_type;
};

// Extensions stand here in lower case and without the dot, the form media_type_for compares with.
constexpr std::array<ImageType, 5> kImageTypes = {{{"png", "image/png"},
                                                   {"jpg", "image/jpeg"},
                                                   {"jpeg", "image/jpeg"},
                                                   {"webp", "image/webp"},
                                                   {"gif", "image/gif"}}};

ToolCallOutcome failure(std::string text) { return ToolCallOutcome{std::move(text), {}, std::nullopt, true}; }

constexpr std::string_view kImagePathNulRefusal = "Image path may not contain a NUL character";

std::optional<std::string_view> media_type_for(const std::filesystem::path& file)
{
    const std::string extension = file.extension().string();
    // extension() keeps the dot, so a size below 2 means no extension ("photo") or a bare dot
    // ("photo.").
    if (extension.size() < 2)
        return std::nullopt;
    const std::string lowered = ascii_lowercase(std::string_view(extension).substr(1));
    for (const auto& type : kImageTypes)
        if (type.extension == lowered)
            return type.media_type;
    return std::nullopt;
}

bool has_signature(std::string_view media_type, std::string_view bytes)
{
    if (media_type == "image/png")
        return bytes.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8));
    if (media_type == "image/jpeg")
        return bytes.starts_with("\xFF\xD8\xFF");
    // WebP is a RIFF container: the four bytes between the two names hold a length and are not
    // compared.
    if (media_type == "image/webp")
        return bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
    // The media types come from kImageTypes, so only image/gif is left here.
    return bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a");
}

// High byte first: 00 00 01 2C gives 300. The cast to unsigned char keeps bytes from 0x80 up from
// being sign-extended over the higher bits. The caller must make sure that at + 3 lies inside the
// bytes.
std::uint32_t big_endian_32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < 4; ++index)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + index]);
    return value;
}

// Low byte first: 2C 01 gives 300. The caller must make sure that at + 1 lies inside the bytes.
std::uint32_t little_endian_16(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) | (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
}

// Reads the size from fixed header offsets, with the length checked before each read: a PNG needs
// 24 bytes because the height fills offsets 20 to 23, a GIF needs 10. For JPEG and WebP the image
// is left as it was, and the result text then names no dimensions.
void read_dimensions(std::string_view media_type, std::string_view bytes, providers::ToolResultImage& image)
{
    if (media_type == "image/png" && bytes.size() >= 24 && bytes.starts_with("\x89PNG") && bytes.substr(12, 4) == "IHDR") {
        image.width = big_endian_32(bytes, 16);
        image.height = big_endian_32(bytes, 20);
    } else if (media_type == "image/gif" && bytes.size() >= 10 && bytes.starts_with("GIF8")) {
        image.width = little_endian_16(bytes, 6);
        image.height = little_endian_16(bytes, 8);
    }
}

struct ImageBytes {
    std::optional<std::string> bytes; // nothing: the file could not be read
    bool hard_linked = false;         // the file has other names: not read
};

// The file's bytes, at most kMaxImageBytes + 1 of them: a file that grew past the limit after its
// size was read is still never loaded whole. The canonical path holds no link; a link put in its
// place meanwhile is not followed. The file opened is the one whose links are counted.
ImageBytes read_image_bytes(const std::filesystem::path& file)
{
    // O_CLOEXEC keeps the descriptor out of programs the process starts, and O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return {};
    struct stat info {};
    // A folder or a device can be opened for reading too, so the kind is checked before any read.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return {};
    }
    if (info.st_nlink > 1) {
        ::close(descriptor);
        return {std::nullopt, true};
    }
    std::string bytes;
    std::array<char, 64 * 1024> buffer;
    bool failed = false;
    // Ends with at most 3,145,729 bytes. The one byte past the limit lets view_image tell a file
    // that is too large from one of exactly the allowed size.
    while (bytes.size() <= kMaxImageBytes) {
        // The loop condition keeps the difference at 1 or more, so the subtraction cannot wrap and
        // a read never asks for zero bytes, which would look like the end of the file.
        const std::size_t wanted = std::min<std::size_t>(buffer.size(), kMaxImageBytes + 1 - bytes.size());
        const ssize_t got = ::read(descriptor, buffer.data(), wanted);
        // A signal interrupted the read before any data came, so it is simply tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0)
            break;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    // A read error discards what was gathered, so a partial picture is never handed on.
    if (failed)
        return {};
    return {std::move(bytes), false};
}

// At most one of the two is set. With neither set, the caller goes on to the next base folder.
struct ResolvedImage {
    std::optional<std::filesystem::path> file;
    std::optional<std::string> refusal;
};

// The image file under one base folder: none when the base does not lead to a file inside the
// root; a refusal when it leads to one whose real place is outside the workspace.
ResolvedImage resolve_in_base(std::string_view base, std::string_view relative, std::string_view root,
                              const std::filesystem::path& canonical_root)
{
    const auto candidate = join_image_path(base, relative);
    // Tested on the joined path before the disk is asked. A candidate that fails gives no refusal,
    // so the next base still gets its turn.
    if (!candidate || !path_starts_with(*candidate, root))
        return {};
    std::error_code error;
    if (!std::filesystem::is_regular_file(*candidate, error))
        return {};
    auto resolved = canonicalize_path(*candidate);
    if (!resolved)
        return {};
    // Tested again on real paths, because a symbolic link inside the root may lead out of it. Both
    // sides must be canonical: with a root that is itself reached through a link, the file's real
    // path would not begin with the root as written.
    if (!path_starts_with(path_text(*resolved), path_text(canonical_root)))
        return {std::nullopt, str_cat("Image is outside the workspace and cannot be viewed: ", relative)};
    return {std::move(*resolved), std::nullopt};
}

} // namespace

bool is_image_still_visible(const ConversationView& conversation, std::string_view tool_call_id)
{
    const auto shows = [&](const providers::ContentBlock& block) {
        const auto* result = std::get_if<providers::ToolResultBlock>(&block);
        // A result whose image has been removed does not count, so the picture can be sent again.
        return result && result->tool_use_id == tool_call_id && result->image.has_value();
    };
    for (const auto& message : conversation.messages)
        for (const auto& block : message.content)
            if (shows(block))
                return true;
    for (const auto& block : conversation.current_answer)
        if (shows(block))
            return true;
    return false;
}

ToolCallOutcome view_image(const nlohmann::ordered_json& input, ViewImageRequest request)
{
    const auto path_value = input.is_object() ? input.find("path") : input.end();
    // The order of the tests matters: the iterator is read only once the input is known to be an
    // object that has the key.
    if (!input.is_object() || path_value == input.end() || !path_value->is_string())
        return failure("Missing required argument: path");
    const std::string& raw = path_value->get_ref<const std::string&>();

    // Asked with the path just as the model wrote it, before trimming and decoding.
    if (!document_references_image(request.document_text, raw))
        return failure(str_cat("This image is not referenced by the document; only images embedded in it (![\u2026](path)) "
                               "can be viewed: ",
                               raw));
    if (!request.document_path)
        return failure("The document has no file on disk yet, so relative image paths cannot be resolved");

    std::string relative(trim_white_space(raw));
    if (relative.empty())
        return failure("Image path is empty");
    if (relative.find('\0') != std::string::npos)
        return failure(std::string(kImagePathNulRefusal));
    if (relative.find("://") != std::string::npos || relative.starts_with("data:"))
        return failure("Only workspace file paths can be viewed, not URLs");
    if (is_absolute_image_path(relative))
        return failure("Image path must be relative to the document or workspace");
    // Decoding can bring back what was ruled out above: "%2Fa.png" becomes "/a.png" and "%00"
    // becomes a NUL. Both tests are therefore repeated on the decoded text.
    if (relative.find('%') != std::string::npos) {
        relative = percent_decoded(relative);
        if (relative.find('\0') != std::string::npos)
            return failure(std::string(kImagePathNulRefusal));
        if (is_absolute_image_path(relative))
            return failure("Image path must be relative to the document or workspace");
    }

    const auto root = find_root_for_path(*request.document_path, request.workspace_roots);
    if (!root)
        return failure("The document is outside every workspace folder");
    // The root is needed in both forms: as written for testing the joined path, canonical for
    // testing the file's real place.
    const auto canonical_root = canonicalize_path(*root);
    if (!canonical_root)
        return failure("The workspace folder is not accessible");
    const std::filesystem::path document_folder = std::filesystem::path(*request.document_path).parent_path();
    if (document_folder.empty())
        return failure("The document has no parent folder");

    std::optional<std::filesystem::path> file;
    // The document's folder comes first, so with an a.png both there and in the root, the one
    // beside the document wins. A refusal ends the search at once, while a miss moves on to the
    // root.
    for (const std::string& base : {path_text(document_folder), *root}) {
        auto found = resolve_in_base(base, relative, *root, *canonical_root);
        if (found.refusal)
            return failure(std::move(*found.refusal));
        if (found.file) {
            file = std::move(found.file);
            break;
        }
    }
    if (!file)
        return failure(str_cat("Image not found in the workspace: ", relative));
    // The pictures the page may show from the data folder (a staged import's) are not the model's.
    if (request.protected_places && is_protected_app_path(*request.protected_places, *file))
        return failure(std::string(kReadRefusal));

    // The canonical file's name decides the type, so for a symbolic link it is the target's
    // extension that counts.
    const auto media_type = media_type_for(*file);
    if (!media_type)
        return failure(str_cat("Unsupported image type (png/jpg/jpeg/webp/gif only): ", raw));
    std::error_code error;
    // Spares reading a file that is already too large. The bytes are measured again after reading,
    // since the file may grow in between.
    const auto size = std::filesystem::file_size(*file, error);
    if (error)
        return failure(str_cat("Could not read image: ", raw));
    if (size > kMaxImageBytes)
        return failure(str_cat("Image exceeds the ", kMaxImageBytes / (1024 * 1024), " MB limit and cannot be viewed: ", raw));

    // As the key is the canonical path, two spellings of one file share an entry.
    const std::string key = path_text(*file);
    if (const auto shown = request.shown_images.find(key); shown != request.shown_images.end()) {
        if (request.still_visible && request.still_visible(shown->second))
            return ToolCallOutcome{str_cat("Image already shown above: ", raw), {}, std::nullopt, false};
        // Reached when the earlier result has lost its image or no callback is set: the entry is
        // stale and the picture is loaded anew.
        request.shown_images.erase(shown);
    }

    const ImageBytes read = read_image_bytes(*file);
    // Tested before the bytes, which are missing in this case too and would give the less exact
    // message.
    if (read.hard_linked)
        return failure(str_cat("Image is outside the workspace and cannot be viewed: ", relative));
    if (!read.bytes)
        return failure(str_cat("Could not read image: ", raw));
    const std::optional<std::string>& bytes = read.bytes;
    if (bytes->size() > kMaxImageBytes)
        return failure(str_cat("Image exceeds the ", kMaxImageBytes / (1024 * 1024), " MB limit and cannot be viewed: ", raw));
    // The extension alone is not enough: a text file renamed to .png stops here.
    if (!has_signature(*media_type, *bytes))
        return failure(str_cat("File does not look like a valid image of its declared type: ", raw));

    providers::ToolResultImage image;
    image.media_type = std::string(*media_type);
    read_dimensions(*media_type, *bytes, image);
    image.data = encode_base64(*bytes);
    // Recorded after the last possible refusal, so a failed call never marks an image as shown.
    request.shown_images.insert_or_assign(key, std::string(request.tool_call_id));

    std::string dimensions;
    if (image.width && image.height)
        dimensions = str_cat(", ", *image.width, " \u00d7 ", *image.height, " px");
    // Rounds to the nearest KB: 1,535 bytes give 1, 1,536 give 2, and fewer than 512 give 0.
    const std::uint64_t kilobytes = (bytes->size() + 512) / 1024;
    return ToolCallOutcome{str_cat("Viewing image ", raw, " (", kilobytes, " KB", dimensions, ")"), {}, std::move(image),
                           false};
}

} // namespace ostrel::chat_tools
