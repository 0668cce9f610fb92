/*
 * Copies or moves one outside file into a workspace folder, retrying under another name while the
 * chosen one is taken. Both public functions run bring_in, which checks the root and the source,
 * lets resolve_external_target prepare the folder, then tries candidate names one by one. EEXIST
 * is the signal that joins the parts: it alone leads to the next name, while any other error ends
 * the command.
 */
#include "document_files/moves/external_files.hpp"

#include <array>
#include <cerrno>
#include <unistd.h>

#include "document_files/moves/no_replace_move.hpp"
#include "document_files/moves/registered_root.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"

namespace ostrel::file_moves {

namespace {

namespace fs = std::filesystem;

// Names tried before giving up: the file's own, the time-stamped one, then numbered ones.
constexpr int kNameAttempts = 100;

enum class Transfer : bool { Copy, Move };

// Tries a rename first and falls back to copy and unlink on any error but EEXIST, which goes
// straight back so that the caller picks another name.
ErrorNumber move_one(const fs::path& source, const fs::path& destination, bool& source_kept)
{
    const ErrorNumber renamed = rename_no_replace(source, destination);
    if (renamed == 0 || renamed == EEXIST)
        return renamed;
    // A moved file should look like the same file, so its times are kept; a plain copy passes
    // KeepTimes::No.
    const ErrorNumber copied = copy_to_new_file(source, destination, KeepTimes::Yes);
    if (copied != 0)
        return copied;
    // The source goes only after the copy has succeeded, so a failure at any point leaves at least
    // one complete file.
    if (::unlink(source.c_str()) != 0) {
        // Tells the caller that the error comes from the removal, when the destination already
        // exists, and not from the copy.
        source_kept = true;
        return errno;
    }
    return 0;
}

Result<std::string> bring_in(const OstrelConfig& config, WriteGuard& guard, std::string_view source_path,
                             std::string_view target_root, std::string_view target_folder, Transfer transfer)
{
    OSTREL_TRY_VOID(require_registered_root(config, target_root));
    const fs::path source(source_path);
    // The application's own files never leave through a copy, nor are moved away, and nothing is
    // told of them before the refusal.
    if (transfer == Transfer::Copy)
        OSTREL_TRY_VOID(guard.check_read_allowed(source));
    else if (guard.is_protected_app_path(source))
        return fail(kWriteRefusal);
    // One time for all attempts: the names then differ only in their number, and
    // resolve_external_target builds its stamped name from the same value.
    const UtcTime now = now_utc();
    const ExternalTarget target = OSTREL_TRY(resolve_external_target(source, fs::path(target_root), target_folder, now));
    // When the plain name was free this starts at 0 with "Plan.md"; otherwise at 1 with
    // "Plan_<time>.md", followed by "Plan_<time>_2.md".
    const int first_attempt = target.destination == target.folder / target.file_name ? 0 : 1;
    for (int attempt = first_attempt; attempt < kNameAttempts; ++attempt) {
        const fs::path destination = target.folder / external_file_name(target.file_name, now, attempt);
        if (transfer == Transfer::Copy) {
            // Each attempt has a different destination, so the guard is asked again for each name.
            OSTREL_TRY_VOID(guard.check_write_allowed(destination));
        } else {
            const std::array paths{source, destination};
            OSTREL_TRY_VOID(guard.check_write_allowed(paths));
        }
        bool source_kept = false;
        const ErrorNumber outcome = transfer == Transfer::Copy ? copy_to_new_file(source, destination, KeepTimes::No)
                                                               : move_one(source, destination, source_kept);
        if (outcome == 0)
            return display_path(destination);
        // Tested before EEXIST, since a failed removal must never start another attempt: that
        // would leave a second copy.
        if (source_kept)
            return fail("File copied but failed to remove source: ", os_error_text(outcome));
        if (outcome != EEXIST)
            return fail(os_error(outcome));
    }
    return fail("Could not find a free file name for ", target.file_name, " in the target folder");
}

} // namespace

Result<std::string> copy_external_file(const OstrelConfig& config, WriteGuard& guard, std::string_view source_path,
                                       std::string_view target_root, std::string_view target_folder)
{
    return bring_in(config, guard, source_path, target_root, target_folder, Transfer::Copy);
}

Result<std::string> move_external_file(const OstrelConfig& config, WriteGuard& guard, std::string_view source_path,
                                       std::string_view target_root, std::string_view target_folder)
{
    return bring_in(config, guard, source_path, target_root, target_folder, Transfer::Move);
}

} // namespace ostrel::file_moves
