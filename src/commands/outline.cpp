#include "commands/outline.hpp"

#include "documents/document_outline.hpp"
#include "filesystem/write_guard.hpp"
#include "util/white_space.hpp"

namespace ostrel {

// Both commands read the file afresh on every call and never write. They read only documents
// (Markdown and text files) and never the system's own files, whatever path the page sends.
void bind_outline_commands(CommandHandlers& handlers)
{
    handlers.bind("get_document_outline", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        const std::string body = OSTREL_TRY(documents::read_page_document_body(path, *guard));
        return documents::outline_to_json(documents::build_document_outline(body));
    });

    handlers.bind("get_document_section", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        auto section = OSTREL_TRY(call.arg<std::string>("section"));
        const std::string body = OSTREL_TRY(documents::read_page_document_body(path, *guard));
        const auto entries = documents::build_document_outline(body);
        const auto entry = documents::find_outline_section(entries, section);
        if (!entry)
            return fail("Section ", trim_white_space(section), " is no longer in that document");
        return documents::section_text(body, *entry);
    });
}

} // namespace ostrel
