#pragma once

// The plan of an update's install, written into the program's folder (kInstallPlanName) before the
// install changes anything there, so that an install cut off part-way (a crash, a logout, a power
// cut) is finished or undone whole at the next start, before anything is loaded from the folder.
//
// An install's steps, in this order (package_install.cpp):
//   1. the package is unpacked into its own hidden folder (kUnpackedPrefix) and checked;
//   2. the previous version's folder (kPreviousVersionName) is emptied: what it held is of a
//      version that was installed whole;
//   3. the plan is written: the unpacked folder, the program's name, the folders the install makes,
//      each file put in place (over an old one or where none was) and each old file it removes;
//   4. each file but the program is put in place with one rename, its old one first linked into the
//      previous version's folder; each old file the new version lacks is moved there too;
//   5. the new list of the update's files is written beside the old (kInstalledFilesName ".new");
//   6. the program is put in place: this rename decides the install;
//   7. the new list replaces the old, the plan is removed, and the unpacked folder.
// The old copies stay in the previous version's folder until the new program has started.
//
// An install that fails before step 6 marks its plan as rolling back and undoes its steps. At the
// next start (finish_interrupted_install) a plan left behind is
// - completed, where the new program is in place (its unpacked copy is gone) and the plan was not
//   rolling back: whatever step is left is taken, and the new list with it;
// - rolled back otherwise: every old file goes back where it was, what the install added and the
//   folders it made go, and the new list with them.
// Either way the plan and the unpacked folder then go. An unpacked folder without a plan (an install
// cut off while it unpacked) goes too, and a new list without a plan (left by an earlier version's
// install) is taken when every file it names is in the folder.
//
// One install or start-up works on a folder at a time: each holds an exclusive lock on the folder
// (flock) while it changes it. A start-up that finds the folder locked leaves it to the install
// that holds it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace ostrel::updater {

// One step of steps 4 and 6, on a path relative to the program's folder.
struct InstallStep {
    enum class Kind {
        MakeFolder, // a folder a new file goes into
        Replace,    // a new file put in place over an old one
        Add,        // a new file put in place where none was
        Remove,     // an old file the new version lacks
    };
    Kind kind = Kind::Add;
    std::filesystem::path relative;
};

struct InstallPlan {
    std::string unpacked;           // the unpacked folder's name in the program's folder
    std::filesystem::path program;  // its step is the last
    std::vector<InstallStep> steps; // in the order they are taken
    bool rolling_back = false;
};

// Called after each change an install makes (the test flavour stops an install there).
using StepTaken = std::function<void()>;

// An exclusive lock on a program's folder, held until it goes.
class FolderLock {
public:
    // The lock of `folder`; none when another process holds it (or the folder cannot be opened).
    static std::optional<FolderLock> try_take(const std::filesystem::path& folder);
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&&) = delete;
    ~FolderLock();

private:
    explicit FolderLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

// Writes `plan` into `folder` at once (a new file renamed over, flushed first, the folder flushed).
Result<void> write_install_plan(const std::filesystem::path& folder, const InstallPlan& plan);

// The plan in `folder`; none when there is none or it cannot be read as one.
std::optional<InstallPlan> read_install_plan(const std::filesystem::path& folder);

// Marks the plan in `folder` as rolling back, flushed, before its steps are undone.
Result<void> mark_rolling_back(const std::filesystem::path& folder);

// Undoes the steps of `plan` in `folder` that were taken, and removes the plan and the unpacked
// folder. Never fails: what cannot be undone is logged.
void roll_back_install(const std::filesystem::path& folder, const InstallPlan& plan);

// Takes the steps 4 to 7 of `plan` in `folder` that were not taken (the new list of the update's
// files is the files the plan puts in place); `taken` is called after each change. Fails with the step's sentence before
// step 6 (the caller then rolls back); after it the install is decided, and what is left of step 7
// is only logged when it fails (the next start takes it).
Result<void> complete_install(const std::filesystem::path& folder, const InstallPlan& plan, const StepTaken& taken = {});

// At start-up, before anything is loaded from `folder`: finishes or undoes an install cut off
// part-way, as above. Never fails: what cannot be done is logged, and left for the next start.
void finish_interrupted_install(const std::filesystem::path& folder);

} // namespace ostrel::updater
