#pragma once

// The one way the system replaces a file: the new content goes into a temporary file beside the
// target, is flushed to the disk (fsync), and is renamed over the target in one step; then the
// folder is flushed too, so that the rename itself survives a power failure (a flush shared with
// the writers replacing files in the same folder at the same time: filesystem/folder_flush.hpp).
// A reader sees the old file or the new one, never a part; a crash at any point leaves the old
// file whole.
//
// - The temporary file is named "." + the target's name + "." + process id + "." + a
//   process-wide sequence number + ".tmp" (".notes.md.4312.7.tmp", util/temporary_files.hpp),
//   created exclusively; the folder watcher and the scanners pass over such names, and the
//   start-up sweep and the scans remove the ones a killed process left.
// - A replaced file keeps its permission bits (and its owner and group where the system lets
//   us); a new file gets the usual mode (0666 less the umask).
// - A target that is a symbolic link is written through: the file it points to is replaced and
//   the link stays. A link that points nowhere is replaced by the new file.
// - A caller that read the file first passes what it saw (TargetExpectation); the replace is
//   then abandoned, and the other writer's content kept, when the target no longer matches. The
//   check is made just before the rename and again on the file the rename displaced (the two
//   are swapped in one step where the file system can), so a writer that replaced the file in
//   between is caught too.
// - Overwrite::No writes a new file only: a target that exists, or appears before the rename,
//   is never replaced.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "util/result.hpp"
#include "util/time_format.hpp"

namespace ostrel {

// What identifies one version of a file on disk.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0; // last change of the content
    std::int64_t changed_ns = 0;  // last change of the content or of the inode

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` (links followed), or nothing when it cannot be read.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// The file's last-modification time (links followed), or nothing when it cannot be read.
std::optional<UtcTime> file_modified_time(const std::filesystem::path& path);

// A file's bytes together with the stamp of exactly that version.
struct FileSnapshot {
    FileStamp stamp;
    std::string bytes;
};

// Reads the whole file and its stamp from the same open file; a read that overlaps a change
// (the stamp moved while reading) is retried. Fails with the system's error text.
Result<FileSnapshot> read_file_snapshot(const std::filesystem::path& path);

// What a writer saw of the target when it read it. Every part that is set must still hold.
struct TargetExpectation {
    std::optional<FileStamp> stamp;
    // Only the modification time, for writers that keep nothing else (compared exactly).
    std::optional<UtcTime> modified;
    // The bytes that were read; the target's bytes are compared with them before the rename.
    std::optional<std::string_view> content;

    bool empty() const { return !stamp && !modified && !content; }
    static TargetExpectation of(const FileSnapshot& snapshot) { return {snapshot.stamp, std::nullopt, std::nullopt}; }
};

enum class Overwrite : std::uint8_t { Yes, No };

struct AtomicWriteOptions {
    Overwrite overwrite = Overwrite::Yes;
    TargetExpectation expected; // with Overwrite::Yes only
    // Called with the temporary file's path once the content is flushed, just before the checks
    // and the rename (tests use it to stop a writer at that point).
    std::function<void(const std::filesystem::path& temp)> before_rename;
    // When set, receives the stamp of the file this write put in place, read just after the rename
    // (what read_file_snapshot would give with the bytes written); left empty when the target no
    // longer holds that file (another writer came after) or cannot be read.
    std::optional<FileStamp>* written = nullptr;
};

enum class AtomicWriteStage : std::uint8_t {
    NoFileName,    // the target names no file ("/", "dir/", "..")
    TempCreate,    // the temporary file could not be created (error_number EEXIST: all names taken)
    TempWrite,     // writing or flushing the temporary file failed
    TargetChanged, // the target no longer matches what the caller read
    TargetExists,  // Overwrite::No and the target exists
    Rename,        // the rename over the target failed
};

struct AtomicWriteError {
    AtomicWriteStage stage = AtomicWriteStage::Rename;
    int error_number = 0;             // errno of the failed system call, where there was one
    std::filesystem::path folder;     // the folder of the target
    std::filesystem::path temp_path;  // the temporary file, where one was made
    std::string system_message() const; // "No space left on device (os error 28)"
};

// Writes `bytes` as the new content of `target`. On failure the target is unchanged and the
// temporary file is gone (should the deletion itself fail, a stale temporary file remains).
tl::expected<void, AtomicWriteError> atomic_write(const std::filesystem::path& target, std::string_view bytes,
                                                  const AtomicWriteOptions& options = {});

// atomic_write for new documents and whole files, with these texts on failure:
//   "Invalid path: no parent directory"                       (the target names no file)
//   "too many temporary files exist at path \"<folder>\""
//   <system message> + " at path \"<temp>\""                  (temporary file not created or written)
//   "failed to persist temporary file: " + <system message>   (rename, or the target exists with Overwrite::No)
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   Overwrite overwrite = Overwrite::Yes);

// The text write_file_atomically gives for `error`.
Error write_failure_text(const AtomicWriteError& error);

// atomic_write for rewrites of a file that was read first (front matter, templates), with these
// texts on failure (paths as the caller passed them):
//   "No parent directory for <path>"
//   "Cannot write temp file <temp>: <system message>"
//   "File <path> changed on disk during frontmatter update; aborted to avoid clobbering the newer write"
//   "Cannot replace file <path>: <system message>"
// `written_stamp`, when set, receives the stamp of the file written (AtomicWriteOptions::written).
Result<void> replace_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                     const TargetExpectation& expected = {},
                                     std::optional<FileStamp>* written_stamp = nullptr);

// The same, for writers that keep only the modification time they saw (nothing: no check).
Result<void> replace_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                     std::optional<UtcTime> expected_modified);

} // namespace ostrel
