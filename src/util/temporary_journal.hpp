#pragma once

// The journal of the temporary files this system's writers have in flight, so that a start removes
// what a killed writer left without walking the workspace.
//
// One small file per temporary file in flight, in a folder of the data folder: its name is the
// writer's process id and a process-wide number ("4312.7"), its content the temporary file's
// absolute path. A writer records the entry before it creates the temporary file and empties it
// once the file is renamed into place or removed; an empty entry names nothing. A process keeps
// its emptied entries open for its next writers (making and removing a file cost more than the rest
// of a small write) and removes them when it ends normally. A process that is killed leaves its
// entries: what it wrote is in the kernel's cache and outlives it. One file per entry needs no
// compaction and no lock between processes (each owns only the names with its process id), and a
// torn entry can only be one that names no file: a start then removes the entry and nothing else.
//
// The entries are not flushed to the disk: after a power cut an entry may be missing while its
// temporary file survived. That file is still removed by the scans of the workspace, which pass over
// and remove the stale temporary files they meet.

#include <cstddef>
#include <filesystem>
#include <memory>

namespace ostrel {

// The journal's folder inside the data folder.
inline constexpr const char* kTemporaryJournalFolder = "temporary-files";

// Where this process records its entries (made when missing); an empty path records nothing.
// Set at start-up, before any writer runs.
void set_temporary_journal_folder(const std::filesystem::path& folder);

class JournalEntry; // an entry file of this process, kept open for its writers (the .cpp)

// A temporary path beside `target` (the name form of util/temporary_files.hpp), recorded in the
// journal for as long as the object lives. The file itself is the owner's to create, rename or
// remove; the destructor only empties the entry.
class JournaledTemporary {
public:
    explicit JournaledTemporary(const std::filesystem::path& target);
    ~JournaledTemporary();
    JournaledTemporary(const JournaledTemporary&) = delete;
    JournaledTemporary& operator=(const JournaledTemporary&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::unique_ptr<JournalEntry> m_entry; // nothing when nothing was recorded
};

// Records `temporary` in `journal_folder` as a writer of process `pid` would, in an entry of its
// own; the entry's path. (The writers use JournaledTemporary; this is for tests of a killed writer.)
std::filesystem::path record_temporary_entry(const std::filesystem::path& journal_folder, long pid,
                                             const std::filesystem::path& temporary);

// Removes what the entries of writers that are gone name, when it is still a stale temporary file
// of ours (remove_if_stale_temporary), and those entries; the entries of live processes stay.
// Gives how many temporary files went. Reads nothing but the journal and the files it names.
std::size_t remove_journaled_temporaries(const std::filesystem::path& journal_folder);

} // namespace ostrel
