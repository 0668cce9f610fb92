/*
 * Reads the pictures of an export from JSON, gives them their raw bytes and turns them into
 * checked PreparedImage values. A picture carries either Base64 text or a size; for the latter,
 * attach_export_image_bytes has to run before validate_export_images, which otherwise sees an
 * empty picture. Validation consumes its list and stops at the first fault, so the caller gets all
 * the pictures or none.
 */
#include "export/export_images.hpp"

#include <array>
#include <string_view>

#include "util/base64.hpp"
#include "util/json/json_fields.hpp"

namespace ostrel::exporting {
namespace {

using Json = nlohmann::ordered_json;

Result<std::optional<std::size_t>> read_size(const Json& value)
{
    return static_cast<std::size_t>(OSTREL_TRY(json::read_u64(value)));
}

// `data` is required only when no `size` says the bytes come apart.
constexpr Field<ExportImage, Json> kImageFields[] = {
    read_only_member<Json, &ExportImage::id>("id", Presence::Required),
    read_only_member<Json, &ExportImage::mime>("mime", Presence::Required),
    read_only_member<Json, &ExportImage::data>("data"),
    read_by<Json, &ExportImage::size, read_size>("size"),
};
constexpr std::string_view kSizesDoNotMatch = "the export images' sizes do not match the bytes sent";

// The PDF export builds a file name from the id, so the narrow alphabet also keeps slashes and
// dots out of that path.
bool is_valid_image_id(std::string_view id)
{
    if (id.size() < kMinExportImageIdLength || id.size() > kMaxExportImageIdLength)
        return false;
    for (const char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

constexpr std::string_view kJpegSignature("\xFF\xD8\xFF", 3);
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1A\n", 8);

// The file extension of a picture of `mime` whose bytes are `bytes`, or the fault.
Result<std::string> image_extension(std::string_view mime, std::string_view bytes)
{
    if (mime == "image/jpeg") {
        if (!bytes.starts_with(kJpegSignature))
            return fail("image bytes do not match ", mime);
        return std::string("jpg");
    }
    if (mime == "image/png") {
        if (!bytes.starts_with(kPngSignature))
            return fail("image bytes do not match ", mime);
        return std::string("png");
    }
    return fail("unsupported export image type: ", mime);
}

} // namespace

Result<ExportImage> decode_json(const nlohmann::ordered_json& value, std::type_identity<ExportImage>)
{
    ExportImage image;
    const auto met = OSTREL_TRY(json::read_fields(value, "struct ExportImage", kImageFields, image));
    // Whether "data" is needed depends on another field, so it can be decided only once all the
    // fields are read.
    if (!image.size)
        OSTREL_TRY_VOID(json::require_field(value, "struct ExportImage", kImageFields, met, "data"));
    return image;
}

Result<void> attach_export_image_bytes(std::vector<ExportImage>& images, std::optional<std::string_view> bytes)
{
    std::size_t used = 0;
    for (ExportImage& image : images) {
        if (!image.size)
            continue;
        // `used` never exceeds the bytes' size, so the subtraction cannot wrap, whereas adding a
        // huge size to `used` could. With 10 bytes and sizes 4 and 7, the second picture asks for
        // 7 of the remaining 6 and fails.
        if (!bytes || *image.size > bytes->size() - used)
            return fail(kSizesDoNotMatch);
        image.bytes = std::string(bytes->substr(used, *image.size));
        used += *image.size;
    }
    // Bytes left over fail too: sizes 4 and 5 against 10 bytes leave one unclaimed. Bytes sent
    // when no picture has a size fail unless they are empty.
    if (bytes && used != bytes->size())
        return fail(kSizesDoNotMatch);
    return ok();
}

Result<std::vector<PreparedImage>> validate_export_images(std::vector<ExportImage> images)
{
    if (images.size() > kMaxExportImages)
        return fail("too many export images");
    std::vector<PreparedImage> prepared;
    prepared.reserve(images.size());
    std::size_t total = 0;
    for (ExportImage& image : images) {
        if (!is_valid_image_id(image.id))
            return fail("invalid export image id");
        // A picture with a size but no attached bytes becomes an empty string here, which
        // image_extension then refuses.
        Result<std::string> bytes = image.bytes ? std::move(*image.bytes) : std::string();
        image.bytes.reset();
        // The size decides the route: when it is present, any `data` text is ignored.
        if (!image.size) {
            // The length is checked before decoding, so an oversized text costs no decode.
            if (image.data.size() > kMaxExportImageBase64Length)
                return fail("export image ", image.id, " exceeds the size limit");
            bytes = decode_base64_strict(image.data);
            if (!bytes)
                return fail("export image ", image.id, " is not valid base64: ", bytes.error().message());
            // Swapping with an empty string gives the text's memory back at once, where clear()
            // would usually keep the capacity.
            std::string().swap(image.data);
        }
        if (bytes->size() > kMaxExportImageBytes)
            return fail("export image ", image.id, " exceeds the size limit");
        total += bytes->size();
        // Checked after every picture, each already within its own limit, so the sum stays small.
        // Four pictures of 25 MiB reach exactly 100 MiB and pass; one more byte fails.
        if (total > kMaxExportImagesTotalBytes)
            return fail("export images exceed the total size limit");
        // Comes before the moves below, since it still reads the decoded bytes.
        auto extension = OSTREL_TRY(image_extension(image.mime, *bytes));
        prepared.push_back(PreparedImage{std::move(image.id), std::move(extension), std::move(*bytes)});
    }
    return prepared;
}

} // namespace ostrel::exporting
