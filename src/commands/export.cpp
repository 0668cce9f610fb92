#include "commands/export.hpp"

#include <memory>

#include "commands/export_request_args.hpp"
#include "export/html_export.hpp"
#include "runtime/blocking_deadline.hpp"

namespace ostrel {

void bind_export_commands(CommandHandlers& handlers)
{
    // Asynchronous: a long document is rendered on the blocking pool, not on the window's thread,
    // and a text that holds the parser past the time limit gets its answer at the limit (the work
    // runs on to its end on its pool thread, and its page is dropped).
    handlers.bind("export_to_html", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto request = std::make_shared<exporting::ExportRequest>(OSTREL_TRY(read_export_request(call, ExportPictures::Ignored)));
        auto outcome = run_blocking_until(call.app().runtime(), exporting::kHtmlExportTimeLimit, [request] {
            return exporting::export_markdown_to_html(request->content, request->title, request->include_metadata,
                                                      request->font_family);
        });
        switch (outcome.kind) {
        case DeadlineOutcome<std::string>::Kind::Done: return std::move(*outcome.value);
        case DeadlineOutcome<std::string>::Kind::TimedOut: return fail(exporting::kHtmlExportTooLong);
        case DeadlineOutcome<std::string>::Kind::TaskFailed:
            return fail("HTML export failed: ", outcome.task_failure);
        }
        return fail(exporting::kHtmlExportTooLong);
    });
}

} // namespace ostrel
