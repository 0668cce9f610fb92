#include "commands/export_pdf.hpp"

#include <exception>

#include "commands/export_request_args.hpp"
#include "export/export_markdown_to_pdf.hpp"

namespace ostrel {

void bind_export_pdf_commands(CommandHandlers& handlers)
{
    handlers.bind("export_to_pdf", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto request = OSTREL_TRY(read_export_request(call, ExportPictures::Read));
        // A long document lays out for seconds: never on the window's thread.
        auto bytes = [&]() -> Result<std::vector<std::uint8_t>> {
            try {
                return call.app().runtime().run_blocking(
                    [&request] { return exporting::export_markdown_to_pdf(std::move(request)); });
            } catch (const std::exception& error) {
                return fail("PDF generation failed: ", error.what());
            }
        }();
        return nlohmann::ordered_json::binary(OSTREL_TRY(std::move(bytes)));
    });
}

} // namespace ostrel
