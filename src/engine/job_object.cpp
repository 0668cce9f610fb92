#include "engine/job_object.hpp"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "engine/sidecar_program.hpp"
#include "platform/process_table.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"

namespace ostrel::engine {

namespace {

auto job_logger() { return log::get("ostrel_lib::engine::job_object"); }
auto sidecar_logger() { return log::get("ostrel_lib::engine::sidecar"); }

std::optional<SidecarRecord> parse_record(const std::string& text)
{
    std::istringstream in(text);
    SidecarRecord record;
    long long pid = 0, owner = 0;
    if (!(in >> pid >> record.start_time >> owner >> record.owner_start_time) || pid <= 0 || owner <= 0)
        return std::nullopt;
    record.pid = static_cast<pid_t>(pid);
    record.owner_pid = static_cast<pid_t>(owner);
    return record;
}

std::optional<pid_t> pid_of_name(const std::string& name)
{
    long long pid = 0;
    auto [ptr, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || ptr != name.data() + name.size() || pid <= 0)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

// The kernel names an executable that was replaced on disk "<path> (deleted)"; it is still ours.
bool same_executable(const std::filesystem::path& running, const std::filesystem::path& ours)
{
    auto text = running.string();
    constexpr std::string_view kDeleted = " (deleted)";
    if (text.size() > kDeleted.size() && text.ends_with(kDeleted))
        text.resize(text.size() - kDeleted.size());
    return text == ours.string();
}

} // namespace

Result<std::filesystem::path> sidecar_records_dir(App& app)
{
    auto data = app.app_data_dir();
    if (!data)
        return fail("resolving app data dir: ", data.error().message());
    return *data / "sidecars";
}

Result<std::filesystem::path> write_sidecar_record(const std::filesystem::path& folder, const SidecarRecord& record)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return fail("creating ", folder.string(), ": ", os_error_text(error));
    // Written beside and renamed, so a reader never sees half a record. Not flushed to the disk:
    // after a power failure no server is left to reap.
    auto target = folder / std::to_string(record.pid);
    auto temporary = folder / (std::to_string(record.pid) + ".tmp");
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << record.pid << ' ' << record.start_time << ' ' << record.owner_pid << ' ' << record.owner_start_time << '\n';
        if (!out.flush())
            return fail("writing ", temporary.string());
    }
    std::filesystem::rename(temporary, target, error);
    if (error)
        return fail("writing ", target.string(), ": ", os_error_text(error));
    return target;
}

Result<std::filesystem::path> assign_to_job_object(App& app, pid_t pid)
{
    if (getpgid(pid) != pid)
        return fail("process ", pid, " does not lead a process group of its own");
    auto child = platform::read_process(pid);
    auto self = platform::read_process(getpid());
    if (!child || !self)
        return fail("process ", pid, " cannot be read from /proc");
    auto record = OSTREL_TRY(write_sidecar_record(OSTREL_TRY(sidecar_records_dir(app)),
                                                  {pid, child->start_time, self->pid, self->start_time}));
    job_logger()->info("[engine] sidecar pid {} assigned to the app job object (kill on close)", pid);
    return record;
}

void forget_sidecar_record(const std::filesystem::path& record)
{
    std::error_code error;
    std::filesystem::remove(record, error);
}

void reap_orphaned_sidecars(App& app)
{
    auto program = sidecar_program_path(app);
    if (!program)
        return;
    std::error_code error;
    auto sidecar_path = std::filesystem::canonical(*program, error);
    if (error) {
        sidecar_logger()->debug("[engine] reap: sidecar path {} did not resolve ({}); skipping orphan match",
                                program->string(), os_error_text(error));
        return;
    }
    auto folder = sidecar_records_dir(app);
    if (!folder)
        return;
    for (std::filesystem::directory_iterator entry(*folder, error), end; !error && entry != end; entry.increment(error)) {
        auto pid = pid_of_name(entry->path().filename().string());
        if (!pid)
            continue;
        std::ifstream in(entry->path());
        std::stringstream text;
        text << in.rdbuf();
        auto record = parse_record(text.str());
        auto process = platform::read_process(*pid);
        bool recorded_process_runs = record && record->pid == *pid && process && process->start_time == record->start_time;
        if (recorded_process_runs) {
            // Another installation sharing this data folder keeps its own servers (and their records).
            if (!process->executable || !same_executable(*process->executable, sidecar_path))
                continue;
            auto owner = platform::read_process(record->owner_pid);
            if (owner && owner->start_time == record->owner_start_time) {
                sidecar_logger()->debug("[engine] sidecar pid {} has a live owner; left alone", *pid);
                continue;
            }
            sidecar_logger()->warn("[engine] reaping orphaned sidecar pid {} ({})", *pid, sidecar_path.string());
            (void)platform::kill_process(*pid);
        }
        // The process is gone (or was just killed), or the record is not one of ours to read.
        std::error_code remove_error;
        std::filesystem::remove(entry->path(), remove_error);
    }
}

} // namespace ostrel::engine
