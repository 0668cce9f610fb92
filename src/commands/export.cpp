#include "commands/export.hpp"

#include "commands/export_request_args.hpp"
#include "export/html_export.hpp"

namespace ostrel {

void bind_export_commands(CommandHandlers& handlers)
{
    // Asynchronous: a long document is rendered on the runtime's pool, not on the window's thread.
    handlers.bind("export_to_html", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto request = OSTREL_TRY(read_export_request(call, ExportPictures::Ignored));
        return exporting::export_markdown_to_html(request.content, request.title, request.include_metadata,
                                                  request.font_family);
    });
}

} // namespace ostrel
