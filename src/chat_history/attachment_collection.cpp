/*
 * Deletes stored pictures by comparing the files in the folder with the ids found in the stored
 * messages. collect_chat_attachments checks its input, reads the referenced ids, and only then
 * hands them to one of two removers: one for named ids, one for the whole folder. The database
 * lock is released before any file is removed, so the removers work from a snapshot of the ids.
 */
#include "chat_history/attachment_collection.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "chat_history/attachment_store.hpp"
#include "database/database.hpp"
#include "database/statement.hpp"
#include "util/os_error.hpp"

namespace ostrel::chat_history {

namespace {

namespace fs = std::filesystem;
using FileTime = fs::file_time_type;

// The limit is inclusive: with a minimum of 60 seconds, a file exactly 60 seconds old qualifies.
bool old_enough(FileTime now, FileTime modified, std::chrono::seconds minimum_age)
{
    // A time in the future gives a negative age and keeps the file.
    return now - modified >= minimum_age;
}

// A file that is already gone gives false without an error, so the totals count only files this
// call removed.
bool remove_file(const fs::path& path)
{
    std::error_code error;
    return fs::remove(path, error) && !error;
}

// The ids were checked before: every one is an attachment id.
Result<std::uint32_t> collect_candidates(const fs::path& folder, const std::unordered_set<std::string>& referenced,
                                         const std::vector<std::string>& ids)
{
    // Read once for the whole run: a file touched after this moment has a negative age and is
    // kept.
    const FileTime now = FileTime::clock::now();
    std::uint32_t removed = 0;
    for (const auto& id : ids) {
        // References are matched by id alone, so one message keeps the files of that id under
        // every extension.
        if (referenced.contains(id))
            continue;
        for (const auto& type : kAttachmentTypes) {
            const fs::path path = folder / str_cat(id, ".", type.extension);
            std::error_code error;
            const FileTime modified = fs::last_write_time(path, error);
            // A missing file also lands here, the usual case for the extensions an id was not
            // saved under. An id listed twice finds its removed files missing and is not counted
            // again.
            if (error || !old_enough(now, modified, kCandidateMinimumAge))
                continue;
            if (remove_file(path))
                ++removed;
        }
    }
    return removed;
}

Result<std::uint32_t> sweep(const fs::path& folder, const std::unordered_set<std::string>& referenced)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return fail("Attachment sweep failed: ", os_error_text(error));
    const FileTime now = FileTime::clock::now();
    std::uint32_t removed = 0;
    // Unlike a folder that cannot be opened, a failure while walking just ends the loop, and the
    // count so far is returned.
    for (auto entry = entries; entry != fs::directory_iterator(); entry.increment(error)) {
        if (error)
            break;
        // The stem drops only the last extension, so "<id>.png.tmp" (stem "<id>.png") never qualifies.
        const std::string stem = entry->path().stem().string();
        // The extension is not compared with the allowed types; any file with an id as its stem is
        // a candidate.
        if (!is_attachment_id(stem) || entry->is_directory(error))
            continue;
        const FileTime modified = entry->last_write_time(error);
        if (error || !old_enough(now, modified, kSweepMinimumAge) || referenced.contains(stem))
            continue;
        if (remove_file(entry->path()))
            ++removed;
    }
    return removed;
}

} // namespace

Result<std::unordered_set<std::string>> list_referenced_attachment_ids(Database& db)
{
    // Declared before the statement, so the statement is destroyed first, while the lock is still
    // held.
    auto locked = db.lock();
    auto statement = OSTREL_TRY(locked->prepare(
        "SELECT attachments FROM chat_messages WHERE attachments IS NOT NULL AND attachments != ''"));
    std::unordered_set<std::string> ids;
    while (OSTREL_TRY(statement.step())) {
        auto text = statement.get<std::string>(0);
        if (!text)
            continue;
        // With exceptions turned off, malformed text gives a discarded value that is not an array,
        // so one bad row is skipped and the rest are still read.
        auto parsed = nlohmann::json::parse(*text, nullptr, false);
        if (!parsed.is_array())
            continue;
        for (const auto& element : parsed) {
            if (!element.is_object())
                continue;
            auto id = element.find("id");
            if (id != element.end() && id->is_string())
                ids.insert(id->get<std::string>());
        }
    }
    return ids;
}

Result<std::uint32_t> collect_chat_attachments(const App& app, Database& db, const std::vector<std::string>& ids)
{
    // Bad ids are refused before the folder is made or any file is touched.
    for (const auto& id : ids)
        if (!is_attachment_id(id))
            return fail("Invalid attachment id");
    const auto folder = OSTREL_TRY(attachment_store_dir(app));
    auto referenced = list_referenced_attachment_ids(db);
    // Stops here because without the full set, pictures in use would look unreferenced.
    if (!referenced)
        return fail("Attachment GC query failed: ", referenced.error().message());
    // An empty list means the whole folder, not nothing to do; a caller with no candidates must
    // not call this unless it wants a sweep.
    if (ids.empty())
        return sweep(folder, *referenced);
    return collect_candidates(folder, *referenced, ids);
}

} // namespace ostrel::chat_history
