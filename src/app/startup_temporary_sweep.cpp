/*
 * Sets the journal folder for this process, then removes leftovers first by journal entry and then
 * by sweeping the data folder and, if a configuration folder is given, its "ostrel" subfolder. One
 * log line reports the combined count.
 */
#include "app/startup_temporary_sweep.hpp"

#include "util/log.hpp"
#include "util/temporary_files.hpp"
#include "util/temporary_journal.hpp"

namespace ostrel {

void sweep_own_folders(const std::filesystem::path& app_data_dir, const std::optional<std::filesystem::path>& config_dir)
{
    const std::filesystem::path journal = app_data_dir / kTemporaryJournalFolder;
    set_temporary_journal_folder(journal);
    std::size_t removed = remove_journaled_temporaries(journal);
    removed += remove_stale_temporaries_in(app_data_dir);
    if (config_dir)
        removed += remove_stale_temporaries_in(*config_dir / "ostrel");
    if (removed > 0)
        log::get("ostrel_lib")->info("Removed {} stale temporary file(s) left by killed writers", removed);
}

} // namespace ostrel
