/*
 * Serves the commands that treat a document's file as the starting point: finding or committing
 * its id, indexing it, reading, saving, parsing and probing it. Paths are put to the write guard
 * either in the handler or inside the `files` function that receives the guard, so a new handler
 * has to do one or the other. Handlers that need the index also take the database. Results are
 * converted to JSON here, except for parsed content, which goes out as ready JSON text.
 */
#include "commands/file_first.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "database/database.hpp"
#include "document_files/core/document_file_io.hpp"
#include "document_files/core/document_identity.hpp"
#include "document_files/core/index_file.hpp"
#include "document_files/core/index_sync.hpp"
#include "document_files/core/parsed_document.hpp"
#include "filesystem/write_guard.hpp"
#include "filesystem/write_guard_call.hpp"
#include "settings/ostrel_config.hpp"

namespace ostrel {

// Every command here is asynchronous and does its file and database work inline on the worker
// thread that runs it; each statement holds the database lock for itself only. Every command that
// reads the file a path names refuses the system's own files first.
void bind_file_first_commands(CommandHandlers& handlers)
{
    namespace files = document_files;

    // Takes the guard only to recognise own files and does not pass it on, unlike get_document_id
    // and commit_document_id, whose operations receive it.
    handlers.bind("peek_or_generate_document_id", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto file_path = OSTREL_TRY(call.arg<std::string>("filePath"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        // Of the system's own files it tells nothing, as of a path where nothing is.
        if (guard->is_own_file(file_path))
            return fail(files::missing_file_text(file_path));
        // An own file has already been answered with the missing-file text, so its path does not
        // reach the lookup.
        return nlohmann::ordered_json(files::to_json(OSTREL_TRY(files::peek_or_generate_document_id(*db, file_path))));
    });

    handlers.bind("get_document_id", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto file_path = OSTREL_TRY(call.arg<std::string>("filePath"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        // The read check comes before the id is resolved, so a refused path fails without a look
        // at its file or the database.
        OSTREL_TRY_VOID(guard->check_read_allowed(file_path));
        return nlohmann::ordered_json(OSTREL_TRY(files::resolve_document_id(*db, *guard, file_path)));
    });

    handlers.bind("commit_document_id", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto file_path = OSTREL_TRY(call.arg<std::string>("filePath"));
        auto candidate = OSTREL_TRY(call.arg<std::string>("candidateId"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        OSTREL_TRY_VOID(guard->check_read_allowed(file_path));
        // The answer is whatever commit_document_id returns, not an echo of `candidate`; the
        // caller should go on with the answer.
        return nlohmann::ordered_json(files::to_json(OSTREL_TRY(files::commit_document_id(*db, *guard, file_path, candidate))));
    });

    handlers.bind("index_file", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto file_path = OSTREL_TRY(call.arg<std::string>("filePath"));
        auto mint = OSTREL_TRY(call.arg<bool>("mintIfMissing"));
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        // One WriteGuardCall covers the whole command: it makes the read check here and is then
        // handed to index_file for the checks made there.
        WriteGuardCall checks(*guard);
        OSTREL_TRY_VOID(checks.check_read_allowed(file_path));
        // The page's boolean becomes a named enum, so true and false cannot be mixed up among the
        // arguments further down.
        auto entry = OSTREL_TRY(files::index_file(*db, *config, checks, file_path,
                                                  mint ? files::MintIfMissing::Yes : files::MintIfMissing::No));
        return nlohmann::ordered_json(to_json(entry));
    });

    handlers.bind("read_document_file", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto file_path = OSTREL_TRY(call.arg<std::string>("filePath"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        // There is no separate check in this handler because read_document_file gets the guard
        // itself.
        return nlohmann::ordered_json(OSTREL_TRY(files::read_document_file(*guard, file_path)));
    });

    handlers.bind("save_document_file", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto file_path = OSTREL_TRY(call.arg<std::string>("filePath"));
        auto content = OSTREL_TRY(call.arg<std::string>("content"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        OSTREL_TRY_VOID(files::save_document_file(*guard, file_path, content));
        return nullptr;
    });

    // The bytes travel as a JSON binary value; the shell sends such an answer as the raw body.
    handlers.bind("read_binary_file", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto file_path = OSTREL_TRY(call.arg<std::string>("filePath"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        return nlohmann::ordered_json::binary(OSTREL_TRY(files::read_binary_file(*guard, file_path)));
    });

    // The bytes come beside the path, as they are (or, from `invoke`, as a list of numbers).
    handlers.bind("save_binary_file", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto file_path = OSTREL_TRY(call.arg<std::string>("filePath"));
        // Gives bytes_arg a place for bytes it has to decode from a list of numbers. It is
        // declared before `contents` and must live as long, because `contents` may refer to it.
        RawBytes decoded;
        auto contents = OSTREL_TRY(call.bytes_arg("contents", decoded));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        // A view with an explicit length, not a copy: zero bytes inside the file do not cut it
        // short, and it is valid only while `contents` is.
        const std::string_view bytes(reinterpret_cast<const char*>(contents.data()), contents.size());
        // Binary and text saves share this one function, so a change to how files are saved
        // affects both commands.
        OSTREL_TRY_VOID(files::save_document_file(*guard, file_path, bytes));
        return nullptr;
    });

    // Written while it is sent: a body of hundreds of MB is held once.
    handlers.bind_json_text("parse_document_content", [](CommandCall& call) -> Result<JsonText> {
        // Takes the text out of the call instead of copying it, so the argument should not be read
        // again afterwards. No guard is needed, as no path is involved.
        return files::parsed_document_json_text(OSTREL_TRY(call.take_text_arg("content")));
    });

    handlers.bind("parse_document_file", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto file_path = OSTREL_TRY(call.arg<std::string>("filePath"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        return nlohmann::ordered_json(files::to_json(OSTREL_TRY(files::parse_document_file(*guard, file_path))));
    });

    // The three probes answer of the system's own files as of paths where nothing is.
    handlers.bind("file_exists", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto file_path = OSTREL_TRY(call.arg<std::string>("filePath"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        // The own-file test stands first, and && stops there: for such a path the answer is false
        // without asking the disk.
        return nlohmann::ordered_json(!guard->is_own_file(file_path) && files::file_exists(file_path));
    });

    handlers.bind("get_file_info", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto path = OSTREL_TRY(call.arg<std::string>("path"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        if (guard->is_own_file(path))
            return fail(files::no_such_file_error());
        return nlohmann::ordered_json(to_json(OSTREL_TRY(files::get_file_info(path))));
    });

    handlers.bind("check_paths_are_directories", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto paths = OSTREL_TRY(call.arg<std::vector<std::string>>("paths"));
        auto guard = OSTREL_TRY(call.require<WriteGuard>("writeGuard"));
        WriteGuardCall checks(*guard);
        // `answers` runs parallel to `paths`, and the loop only ever turns true into false. With
        // answers true, false, true and the third path refused, the result is true, false, false.
        // The guard is asked only about paths that are directories, and a refusal becomes false
        // instead of failing the whole list.
        std::vector<bool> answers = files::check_paths_are_directories(paths);
        for (std::size_t index = 0; index < paths.size(); ++index)
            if (answers[index] && !checks.check_read_allowed(paths[index]))
                answers[index] = false;
        return nlohmann::ordered_json(answers);
    });

    // Works from the config and takes no path from the page, which is why it has no guard.
    handlers.bind("sync_document_index", [](CommandCall& call) -> Result<nlohmann::ordered_json> {
        auto db = OSTREL_TRY(call.require<Database>("db"));
        auto config = OSTREL_TRY(call.require<OstrelConfig>("fsConfig"));
        return nlohmann::ordered_json(files::to_json(OSTREL_TRY(files::sync_document_index(*db, *config))));
    });
}

} // namespace ostrel
