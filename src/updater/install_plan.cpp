/*
 * Carries out an update as a list of steps kept in a plan file, so that an install cut off midway
 * can be completed or undone later. No progress is written down: a new file's step counts as taken
 * once its unpacked copy is gone, because the step renames that copy into place. The program's own
 * step comes last and decides the direction. With the program in place and no rolling-back mark,
 * finish_interrupted_install goes forward, and otherwise it goes back. The plan must therefore be
 * on disk before the first step and stay until the files are settled.
 */
#include "updater/install_plan.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>

#include "updater/installed_files.hpp"
#include "util/fd_write.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::updater {

namespace {

namespace fs = std::filesystem;

auto plan_logger() { return log::get("ostrel_lib::updater"); }

// The reader compares this line exactly, so a plan with any other first line is refused.
constexpr const char* kPlanHeader = "ostrel install plan 1";
constexpr const char* kRollingBack = "rolling back";

// Each line of a plan after its header: a word, a tab, a relative path (or the unpacked folder's
// name); the steps in the order they are taken.
struct StepWord {
    InstallStep::Kind kind;
    const char* word;
};
// Used both to write and to read the plan, so the words cannot differ between the two.
constexpr StepWord kStepWords[] = {{InstallStep::Kind::MakeFolder, "folder"},
                                   {InstallStep::Kind::Replace, "replace"},
                                   {InstallStep::Kind::Add, "add"},
                                   {InstallStep::Kind::Remove, "remove"}};

const char* step_word(InstallStep::Kind kind)
{
    for (const StepWord& entry : kStepWords)
        if (entry.kind == kind)
            return entry.word;
    return "";
}

// Ends the last line with a line break too, which is needed because read_install_plan ignores a
// line without one.
std::string plan_text(const InstallPlan& plan)
{
    std::string text = std::string(kPlanHeader) + "\n";
    text += "unpacked\t" + plan.unpacked + "\n";
    text += "program\t" + plan.program.string() + "\n";
    for (const InstallStep& step : plan.steps)
        text += std::string(step_word(step.kind)) + "\t" + step.relative.string() + "\n";
    return text;
}

// A rename or unlink changes the folder and not the file, so the folder itself must be flushed for
// the change to survive a power cut.
Result<void> flush_folder(const fs::path& folder)
{
    UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder_fd.get() < 0 || ::fsync(folder_fd.get()) != 0)
        return fail(os_error_text(errno));
    return ok();
}

fs::path previous_of(const fs::path& folder, const fs::path& relative)
{
    return folder / kPreviousVersionName / relative;
}

// A second name for the old file in the previous version's folder; one there already (a step
// taken once before) stays.
Result<void> keep_old(const fs::path& folder, const fs::path& relative)
{
    // Linking leaves the old file under its own name as well, so the target is not missing while
    // its replacement is prepared. An existing link is accepted because an install may have been
    // cut off between this link and the rename that follows it. Subfolders are made as needed, so
    // lib/x is kept as lib/x inside the previous version's folder.
    const fs::path kept = previous_of(folder, relative);
    std::error_code error;
    fs::create_directories(kept.parent_path(), error);
    if (error || (::link((folder / relative).c_str(), kept.c_str()) != 0 && errno != EEXIST))
        return fail("The old version's file ", relative.string(), " could not be kept: ",
                    error ? os_error_text(error) : os_error_text(errno));
    return ok();
}

// Takes `step` unless it was taken.
Result<void> take_step(const fs::path& folder, const fs::path& unpacked, const InstallStep& step)
{
    const fs::path target = folder / step.relative;
    std::error_code error;
    switch (step.kind) {
    case InstallStep::Kind::MakeFolder:
        // A folder that exists already is accepted, which lets the step be repeated.
        // symlink_status does not follow links, so a link to a folder is refused here.
        if (!fs::create_directory(target, error) && (error || !fs::is_directory(fs::symlink_status(target, error))))
            return fail("The new version could not be put in place: ", target.string(), " is not a folder.");
        return ok();
    case InstallStep::Kind::Replace:
    case InstallStep::Kind::Add: {
        // The rename below takes this copy away, so its absence is the only record that the step
        // was taken.
        const fs::path source = unpacked / step.relative;
        if (!fs::exists(fs::symlink_status(source, error)))
            return ok(); // put in place already
        // An Add step keeps nothing, and a Replace step whose target is missing or is a link keeps
        // nothing either.
        if (step.kind == InstallStep::Kind::Replace && fs::is_regular_file(fs::symlink_status(target, error)))
            OSTREL_TRY_VOID(keep_old(folder, step.relative));
        // The rename swaps the file in one go, so the target's name leads to the old file or the
        // new one, never to a part of either.
        if (::rename(source.c_str(), target.c_str()) != 0)
            return fail("The new version could not be put in place: ", target.string(), ": ", os_error_text(errno));
        return ok();
    }
    case InstallStep::Kind::Remove:
        if (!fs::is_regular_file(fs::symlink_status(target, error)))
            return ok(); // gone already, or no longer a file of ours
        // Kept before it is unlinked: cut off between the two, the file has both names and the
        // step can simply be taken again.
        OSTREL_TRY_VOID(keep_old(folder, step.relative));
        if (::unlink(target.c_str()) != 0)
            return fail("The old version's file ", step.relative.string(), " could not be removed: ", os_error_text(errno));
        return ok();
    }
    return ok();
}

// Undoes `step` where it was taken.
void undo_step(const fs::path& folder, const fs::path& unpacked, const InstallStep& step)
{
    const fs::path target = folder / step.relative;
    const fs::path kept = previous_of(folder, step.relative);
    std::error_code error;
    // Reads errno, so it has to be called straight after the call that failed. Undoing goes on
    // after a failure, as one file that cannot be restored should not hold back the others.
    auto logged = [&](const char* what) {
        plan_logger()->warn("[updater] could not {} {}: {}", what, target.string(), os_error_text(errno));
    };
    switch (step.kind) {
    case InstallStep::Kind::MakeFolder:
        // ENOENT means that the folder was not made, and ENOTEMPTY that it holds something the
        // plan did not put there or could not remove; it is left then.
        if (::rmdir(target.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY)
            logged("remove the folder");
        return;
    // While the unpacked copy is still there, whatever stands at the target did not come from this
    // step and is left.
    case InstallStep::Kind::Add:
        // Taken where its unpacked copy is gone.
        if (!fs::exists(fs::symlink_status(unpacked / step.relative, error)) && ::unlink(target.c_str()) != 0 &&
            errno != ENOENT)
            logged("remove");
        return;
    case InstallStep::Kind::Replace:
    case InstallStep::Kind::Remove:
        // The old file goes back over whatever holds its place (itself, where the step was not
        // taken: a rename of a file onto itself changes nothing).
        if (fs::exists(fs::symlink_status(kept, error)) && ::rename(kept.c_str(), target.c_str()) != 0)
            logged("put back");
        return;
    }
}

void remove_unpacked(const fs::path& folder, const InstallPlan& plan)
{
    std::error_code error;
    // Without this test an empty name would make the path the install folder itself, and all of it
    // would be deleted.
    if (!plan.unpacked.empty())
        fs::remove_all(folder / plan.unpacked, error);
    if (error)
        plan_logger()->warn("[updater] could not remove {}: {}", (folder / plan.unpacked).string(), error.message());
}

// The results are ignored: a plan that is still there is simply dealt with again, and its steps
// can be repeated.
void remove_plan(const fs::path& folder)
{
    ::unlink((folder / kInstallPlanName).c_str());
    (void)flush_folder(folder);
}

// The relative paths that the new version puts in place, for the list of installed files. Folders
// and removed files are left out.
std::set<fs::path> new_files(const InstallPlan& plan)
{
    std::set<fs::path> files;
    for (const InstallStep& step : plan.steps)
        if (step.kind == InstallStep::Kind::Replace || step.kind == InstallStep::Kind::Add)
            files.insert(step.relative);
    return files;
}

// Whether the plan's own step for the program was taken: its unpacked copy is gone.
bool program_in_place(const fs::path& folder, const InstallPlan& plan)
{
    std::error_code error;
    return !fs::exists(fs::symlink_status(folder / plan.unpacked / plan.program, error));
}

// The unpacked folders in `folder` that no plan names: an install cut off while it unpacked.
void remove_stray_unpacked(const fs::path& folder)
{
    // Collects the paths first and deletes afterwards, because removing entries while the folder
    // is being listed may upset the listing.
    std::error_code error;
    std::vector<fs::path> stray;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (entry->path().filename().string().starts_with(kUnpackedPrefix))
            stray.push_back(entry->path());
    for (const fs::path& path : stray) {
        plan_logger()->info("[updater] removing {}, left by an install cut off while it unpacked", path.string());
        fs::remove_all(path, error);
    }
}

} // namespace

// Locks the folder itself, so no lock file is left behind. LOCK_NB makes it give up at once
// instead of waiting, and O_CLOEXEC keeps a program started meanwhile from holding on to the lock.
// A folder that cannot be opened and one that is already locked give the same empty answer.
std::optional<FolderLock> FolderLock::try_take(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return FolderLock(fd);
}

// The source gives up its descriptor; otherwise its destructor would close it and release the lock
// that this object now holds.
FolderLock::FolderLock(FolderLock&& other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

// Closing the descriptor releases the lock.
FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Writes to a second name, flushes, renames and flushes the folder, in that order, so that the
// plan's real name does not lead to a half-written plan even after a power cut. A temporary file
// left by an earlier attempt is overwritten.
Result<void> write_install_plan(const fs::path& folder, const InstallPlan& plan)
{
    const fs::path target = folder / kInstallPlanName;
    const fs::path temporary = folder / (std::string(kInstallPlanName) + ".new");
    auto failed = [](const std::string& cause) { return fail("The update's plan could not be written: ", cause); };
    {
        UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (fd.get() < 0)
            return failed(os_error_text(errno));
        if (auto written = write_all(fd.get(), plan_text(plan)); !written)
            return failed(written.error().message());
        if (::fsync(fd.get()) != 0)
            return failed(os_error_text(errno));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        // Saved because the unlink below may change errno before the message is made.
        const int cause = errno;
        ::unlink(temporary.c_str());
        return failed(os_error_text(cause));
    }
    if (auto synced = flush_folder(folder); !synced)
        return failed(synced.error().message());
    return ok();
}

// Gives nothing for a missing plan as well as for a malformed one; finish_interrupted_install
// tells them apart by whether the file exists. One bad line refuses the whole plan, since carrying
// out only a part could mix two versions.
std::optional<InstallPlan> read_install_plan(const fs::path& folder)
{
    std::ifstream file(folder / kInstallPlanName);
    std::string line;
    if (!std::getline(file, line) || line != kPlanHeader)
        return std::nullopt;
    InstallPlan plan;
    // A line cut short (no line end: the rolling-back mark written when the install was cut off)
    // is not read.
    while (std::getline(file, line) && !file.eof()) {
        // Must come before the search for a tab, as the mark has none and would be refused as
        // malformed.
        if (line == kRollingBack) {
            plan.rolling_back = true;
            continue;
        }
        // Only the first tab divides the line, so a path that contains a tab stays whole.
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            return std::nullopt;
        const std::string word = line.substr(0, tab);
        const std::string value = line.substr(tab + 1);
        if (word == "unpacked") {
            // This folder is later deleted with all its contents, so it must be a single name with
            // the expected prefix. A slash could lead elsewhere.
            if (!std::string_view(value).starts_with(kUnpackedPrefix) || value.find('/') != std::string::npos)
                return std::nullopt;
            plan.unpacked = value;
            continue;
        }
        // Applies to the program and to the steps alike: a path may neither leave the install
        // folder nor name the updater's own files.
        if (!stays_inside(value) || is_update_bookkeeping(value))
            return std::nullopt;
        if (word == "program") {
            plan.program = value;
            continue;
        }
        bool known = false;
        for (const StepWord& entry : kStepWords)
            if (word == entry.word) {
                plan.steps.push_back({entry.kind, value});
                known = true;
            }
        if (!known)
            return std::nullopt;
    }
    if (plan.unpacked.empty() || plan.program.empty())
        return std::nullopt;
    return plan;
}

// The mark must be on disk before the first step is undone. Undoing does not bring the unpacked
// copy of the program back, so after a cut-off program_in_place would still say yes, and without
// the mark the install would be completed instead of undone. Without O_CREAT, a missing plan is a
// failure and no file is made.
Result<void> mark_rolling_back(const fs::path& folder)
{
    UniqueFd fd(::open((folder / kInstallPlanName).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(os_error_text(errno));
    OSTREL_TRY_VOID(write_all(fd.get(), std::string(kRollingBack) + "\n"));
    if (::fsync(fd.get()) != 0)
        return fail(os_error_text(errno));
    return ok();
}

void roll_back_install(const fs::path& folder, const InstallPlan& plan)
{
    const fs::path unpacked = folder / plan.unpacked;
    // Goes backwards so that folders are emptied before they are removed: after "folder lib" and
    // "add lib/x", lib/x goes first and then lib.
    for (auto step = plan.steps.rbegin(); step != plan.steps.rend(); ++step)
        undo_step(folder, unpacked, *step);
    drop_new_installed_files(folder);
    std::error_code error;
    // Also clears the kept names that remain where a rename of a file onto itself did nothing.
    fs::remove_all(folder / kPreviousVersionName, error);
    (void)flush_folder(folder);
    // The plan goes before the unpacked folder. In the other order, a cut-off between the two
    // would leave a plan whose program copy is gone, which reads as an install to complete.
    remove_plan(folder);
    remove_unpacked(folder, plan);
}

Result<void> complete_install(const fs::path& folder, const InstallPlan& plan, const StepTaken& taken)
{
    auto step_taken = [&] {
        if (taken)
            taken();
    };
    const fs::path unpacked = folder / plan.unpacked;
    // The program's step is held back wherever it stands in the plan, because its rename is the
    // point of no return.
    const InstallStep* program_step = nullptr;
    for (const InstallStep& step : plan.steps) {
        if (step.relative == plan.program) {
            program_step = &step;
            continue;
        }
        OSTREL_TRY_VOID(take_step(folder, unpacked, step));
        step_taken();
    }
    if (!program_step)
        return fail("The update's plan does not put the program ", plan.program.string(), " in place.");
    // When an install is resumed after that point, this part is skipped, and the steps above have
    // found their work done.
    if (!program_in_place(folder, plan)) {
        // The new list is written before the program is in place, so that it is already there if
        // the install is cut off just after the decision.
        OSTREL_TRY_VOID(write_new_installed_files(folder, new_files(plan)));
        step_taken();
        // Brings the earlier renames to disk before the deciding one; otherwise a power cut could
        // leave the new program among old files.
        if (auto synced = flush_folder(folder); !synced)
            return fail("The new version could not be put in place: ", synced.error().message());
        OSTREL_TRY_VOID(take_step(folder, unpacked, *program_step));
        step_taken();
    }
    // The install is decided: what is left, the next start takes where it fails here.
    if (auto listed = take_new_installed_files(folder); !listed)
        plan_logger()->warn("[updater] {}", listed.error().message());
    else if (auto synced = flush_folder(folder); synced)
        remove_plan(folder);
    step_taken();
    remove_unpacked(folder, plan);
    step_taken();
    return ok();
}

void finish_interrupted_install(const fs::path& folder)
{
    // Held until this function returns, so the plan is read and acted on without another install
    // changing the folder.
    const auto lock = FolderLock::try_take(folder);
    if (!lock)
        return; // an install in another process holds it, or the folder is not ours to change
    std::error_code error;
    if (auto plan = read_install_plan(folder)) {
        if (!plan->rolling_back && program_in_place(folder, *plan)) {
            plan_logger()->info("[updater] completing the update cut off in {}", folder.string());
            if (auto completed = complete_install(folder, *plan); !completed)
                plan_logger()->warn("[updater] the update cut off in {} could not be completed: {}", folder.string(),
                                    completed.error().message());
        } else {
            plan_logger()->info("[updater] undoing the update cut off in {}", folder.string());
            // Needs no new mark. Either the plan has one, or the program's copy is still unpacked
            // and stays so until the plan is removed, so a second cut-off leads back here.
            roll_back_install(folder, *plan);
        }
    } else if (fs::exists(folder / kInstallPlanName, error)) {
        // Returns before the clean-up below, since a plan that cannot be read may still need its
        // unpacked folder.
        plan_logger()->warn("[updater] {} cannot be read; it is left as it is", (folder / kInstallPlanName).string());
        return;
    }
    remove_stray_unpacked(folder);
    if (new_installed_files_in_place(folder))
        (void)take_new_installed_files(folder);
    else
        drop_new_installed_files(folder);
}

} // namespace ostrel::updater
