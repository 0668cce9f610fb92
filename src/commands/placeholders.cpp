/*
 * Binds the placeholder command names to functions of the placeholders namespace. A handler
 * unpacks its arguments, fetches the services it needs, calls that namespace and turns the result
 * into JSON; OSTREL_TRY ends it at the first step that fails. No state is kept between calls. The
 * text commands choose their thread by the size of the text, while the writing commands pass on
 * the runtime and the write guard. write_filled_output accepts two input forms, a raw body with
 * headers or plain JSON arguments.
 */
#include "commands/placeholders.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "filesystem/write_guard.hpp"
#include "placeholders/blocking_join.hpp"
#include "placeholders/generate_document.hpp"
#include "placeholders/header_text.hpp"
#include "placeholders/output_checks.hpp"
#include "placeholders/output_files.hpp"
#include "placeholders/parser.hpp"
#include "placeholders/replace.hpp"
#include "placeholders/series.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel {

namespace {

using Json = nlohmann::ordered_json;
namespace ph = placeholders;

// write_filled_output with its bytes as the raw body: the folder and the name come in these
// headers, percent-encoded. 64 MiB of bytes would be about 250 MB as a JSON array of numbers.
constexpr std::string_view kDirectoryHeader = "x-output-directory";
constexpr std::string_view kFilenameHeader = "x-output-filename";

// Reads one path argument of the raw-body form. The key serves just the error text, so the caller
// sees the name the JSON form uses: without the directory header the message names the argument
// directory, the command, and then says that the header x-output-directory is missing.
Result<std::string> header_argument(CommandCall& call, std::string_view key, std::string_view header)
{
    const auto refused = [&](std::string_view detail) {
        return fail("invalid args `", key, "` for command `", call.name(), "`: ", detail);
    };
    const auto raw = call.header(header);
    if (!raw)
        return refused(str_cat("the header ", header, " is missing"));
    auto decoded = ph::percent_decoded(*raw);
    if (!decoded)
        return refused(str_cat("the header ", header, " is not percent-encoded UTF-8"));
    // This check has to follow the decoding: %00 in the header is three ordinary characters and
    // becomes a NUL byte only here. A NUL would cut the path short in system calls that take C
    // strings.
    if (decoded->find('\0') != std::string::npos)
        return refused("a path may not contain a NUL character");
    return std::move(*decoded);
}

} // namespace

// Texts up to 500,000 bytes are worked on directly on the command's worker; longer ones, the
// plans, the series and the output files on the blocking pool. Nothing here logs.
void bind_placeholder_commands(CommandHandlers& handlers)
{
    // Written as JSON text: a text of a million placeholders is a list of a million entries.
    handlers.bind_json_text("extract_placeholders", [](CommandCall& call) -> Result<JsonText> {
        auto text = OSTREL_TRY(call.arg<std::string>("text"));
        return JsonText(OSTREL_TRY(ph::run_sized(call.app().runtime(), call.name(), text.size(), ph::kInlineTextBytes,
                                                 [&] { return ph::json_text_pieces(ph::scan_placeholders(text)); })));
    });

    handlers.bind("has_placeholders", [](CommandCall& call) -> Result<Json> {
        auto text = OSTREL_TRY(call.arg<std::string>("text"));
        return Json(OSTREL_TRY(ph::run_sized(call.app().runtime(), call.name(), text.size(), ph::kInlineTextBytes,
                                             [&] { return ph::contains_placeholders(text); })));
    });

    handlers.bind("apply_placeholders", [](CommandCall& call) -> Result<Json> {
        auto text = OSTREL_TRY(call.arg<std::string>("text"));
        auto values = OSTREL_TRY(call.arg<ph::PlaceholderValues>("values"));
        // The thread is chosen by the size of the text alone, so a short text with long values is
        // still filled inline; kMaxFilledBytes is passed as the limit for the result.
        return Json(OSTREL_TRY(ph::run_sized(call.app().runtime(), call.name(), text.size(), ph::kInlineTextBytes, [&] {
            return ph::fill_placeholders_within(text, values, ph::kMaxFilledBytes, ph::kFilledTextTooLarge);
        })));
    });

    handlers.bind("generate_filled_document", [](CommandCall& call) -> Result<Json> {
        ph::FilledDocumentRequest request;
        request.source_text = OSTREL_TRY(call.arg<std::string>("sourceText"));
        request.values = OSTREL_TRY(call.arg<ph::PlaceholderValues>("values"));
        request.directory = OSTREL_TRY(call.arg<std::string>("directory"));
        request.filename = OSTREL_TRY(call.arg<std::string>("filename"));
        // The config is not used further, but requiring it ends the call here when the service
        // cannot be had, before anything is written. The same holds for the other writing commands
        // below.
        [[maybe_unused]] auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        return ph::to_json(OSTREL_TRY(ph::generate_filled_document(request, *guard, call.app().runtime())));
    });

    handlers.bind("plan_filled_documents", [](CommandCall& call) -> Result<Json> {
        auto directory = OSTREL_TRY(call.arg<std::string>("directory"));
        // Here filename is one pattern for the whole series, whereas generate_filled_documents
        // takes a list of names.
        auto pattern = OSTREL_TRY(call.arg<std::string>("filename"));
        auto rows = OSTREL_TRY(call.arg<std::vector<ph::PlaceholderValues>>("rows"));
        return ph::to_json(OSTREL_TRY(ph::plan_filled_documents(directory, pattern, rows, call.app().runtime())));
    });

    handlers.bind("generate_filled_documents", [](CommandCall& call) -> Result<Json> {
        ph::SeriesRequest request;
        request.source_text = OSTREL_TRY(call.arg<std::string>("sourceText"));
        request.rows = OSTREL_TRY(call.arg<std::vector<ph::PlaceholderValues>>("rows"));
        request.directory = OSTREL_TRY(call.arg<std::string>("directory"));
        request.filenames = OSTREL_TRY(call.arg<std::vector<std::string>>("filenames"));
        [[maybe_unused]] auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        return ph::to_json(OSTREL_TRY(ph::generate_filled_documents(request, *guard, call.app().runtime())));
    });

    handlers.bind("write_filled_output", [](CommandCall& call) -> Result<Json> {
        std::string directory;
        std::string filename;
        // Owns the bytes of the JSON form. contents is a view without ownership, so the vector is
        // declared out here: inside the else branch it would be gone before write_filled_output
        // reads it.
        std::vector<std::uint8_t> json_contents;
        std::span<const std::uint8_t> contents;
        // Once a raw body is there, both headers are required: a missing one fails the call, and
        // the JSON arguments are not tried instead.
        if (auto body = call.raw_body(); body && *body) {
            directory = OSTREL_TRY(header_argument(call, "directory", kDirectoryHeader));
            filename = OSTREL_TRY(header_argument(call, "filename", kFilenameHeader));
            contents = **body;
        } else {
            directory = OSTREL_TRY(call.arg<std::string>("directory"));
            filename = OSTREL_TRY(call.arg<std::string>("filename"));
            // The bridge, the window and `invoke` read this command's array of bytes as bytes.
            auto given = OSTREL_TRY(call.arg<Json>("contents"));
            // A binary JSON value already holds the bytes, so they are moved out instead of
            // copied; the cast selects the vector base of the library's binary type. Any other
            // value is read again as a list of byte numbers.
            if (given.is_binary())
                json_contents = std::move(static_cast<std::vector<std::uint8_t>&>(given.get_binary()));
            else
                json_contents = OSTREL_TRY(call.arg<std::vector<std::uint8_t>>("contents"));
            contents = json_contents;
        }
        [[maybe_unused]] auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        return ph::to_json(OSTREL_TRY(ph::write_filled_output(directory, filename, contents, *guard, call.app().runtime())));
    });

    handlers.bind("placeholder_target_exists", [](CommandCall& call) -> Result<Json> {
        auto directory = OSTREL_TRY(call.arg<std::string>("directory"));
        auto filename = OSTREL_TRY(call.arg<std::string>("filename"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        return Json(OSTREL_TRY(ph::placeholder_target_exists(directory, filename, *guard)));
    });

    handlers.bind("placeholder_suggest_unique_filename", [](CommandCall& call) -> Result<Json> {
        auto directory = OSTREL_TRY(call.arg<std::string>("directory"));
        auto filename = OSTREL_TRY(call.arg<std::string>("filename"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        // The name goes back as plain text and this handler reserves nothing, so a file of that
        // name may still appear before a later write.
        return Json(OSTREL_TRY(ph::placeholder_suggest_unique_filename(directory, filename, *guard)));
    });
}

} // namespace ostrel
