/*
 * Turns the arguments of a call into one ExportRequest, shared by the HTML and the PDF export.
 */
#include "commands/export_request_args.hpp"

namespace ostrel {

Result<exporting::ExportRequest> read_export_request(const CommandCall& call, ExportPictures pictures)
{
    exporting::ExportRequest request;
    request.content = OSTREL_TRY(call.arg<std::string>("content"));
    request.title = OSTREL_TRY(call.arg<std::string>("title"));
    request.include_metadata = OSTREL_TRY(call.arg<bool>("includeMetadata"));
    request.font_family = OSTREL_TRY(call.optional_arg<std::string>("fontFamily"));
    // With Ignored, `images` is not even decoded, so a malformed list cannot fail the HTML export.
    if (pictures == ExportPictures::Read) {
        auto images = OSTREL_TRY(call.optional_arg<std::vector<exporting::ExportImage>>("images"));
        if (images)
            request.images = std::move(*images);
        // The pictures' bytes come beside the arguments, as they are, each the "size" it names.
        std::optional<std::string_view> bytes;
        if (auto beside = call.bytes_beside_arguments())
            bytes = std::string_view(reinterpret_cast<const char*>(beside->data()), beside->size());
        // Runs after the list is decoded, because the bytes are matched to its entries. `bytes`
        // stays nullopt when none were sent.
        OSTREL_TRY_VOID(exporting::attach_export_image_bytes(request.images, bytes));
    }
    return request;
}

} // namespace ostrel
