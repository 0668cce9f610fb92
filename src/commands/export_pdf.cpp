#include "commands/export_pdf.hpp"

#include <string_view>

#include "commands/export_request_args.hpp"
#include "export/export_markdown_to_pdf.hpp"
#include "runtime/blocking_join.hpp"

namespace ostrel {

std::vector<std::uint8_t> pdf_answer_bytes(const pdf::RenderedPdf& rendered)
{
    // nlohmann's dump escapes no line feed into its text raw, so the first one ends the head.
    const std::string head = nlohmann::ordered_json{{"warnings", rendered.warnings}}.dump() + "\n";
    std::vector<std::uint8_t> bytes;
    bytes.reserve(head.size() + rendered.bytes.size());
    bytes.insert(bytes.end(), head.begin(), head.end());
    bytes.insert(bytes.end(), rendered.bytes.begin(), rendered.bytes.end());
    return bytes;
}

void bind_export_pdf_commands(CommandHandlers& handlers)
{
    handlers.bind("export_to_pdf", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto request = OSTREL_TRY(read_export_request(call, ExportPictures::Read));
        // A long document lays out for seconds: never on the window's thread.
        auto rendered = OSTREL_TRY(run_blocking_or(
            call.app().runtime(), [&request] { return exporting::export_markdown_to_pdf(std::move(request)); },
            [](std::string_view reason) { return fail("PDF generation failed: ", reason); }));
        return nlohmann::ordered_json::binary(pdf_answer_bytes(rendered));
    });
}

} // namespace ostrel
