/*
 * Reads single processes straight from /proc. The stat text gives pid, parent and start time, and
 * the exe link adds the executable when it is readable. Parsing is apart from file access, and a
 * process that is gone, ended or has malformed text gives none, not an error.
 */
#include "platform/process_table.hpp"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "util/os_error.hpp"

namespace ostrel::platform {

namespace {

std::optional<std::uint64_t> parse_number(std::string_view text)
{
    std::uint64_t value = 0;
    auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "12a" stops early and an empty text does not parse, so both
    // give none.
    if (error != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<ProcessInfo> parse_proc_stat(std::string_view text)
{
    auto close = text.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    // After ") ": field 3 (state), 4 (ppid), ... 22 (starttime).
    std::vector<std::string_view> fields;
    // With the name skipped, field n of the stat line is `fields[n - 3]`: state at 0, parent at 1,
    // start time at 19. For "42 (a) b) S 1 ..." the last ")" leaves "S" and "1" as the first two.
    // Reading stops at 20 fields, since no later one is used.
    std::size_t pos = close + 1;
    while (pos < text.size() && fields.size() < 20) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > pos)
            fields.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    if (fields.size() < 20)
        return std::nullopt;
    auto pid = parse_number(text.substr(0, text.find(' ')));
    auto parent = parse_number(fields[1]);
    auto start = parse_number(fields[19]);
    if (!pid || !parent || !start)
        return std::nullopt;
    if (fields[0] == "Z" || fields[0] == "X")
        return std::nullopt; // ended, only waiting to be reaped
    ProcessInfo info;
    info.pid = static_cast<pid_t>(*pid);
    info.parent_pid = static_cast<pid_t>(*parent);
    info.start_time = *start;
    return info;
}

std::optional<ProcessInfo> read_process(pid_t pid)
{
    auto folder = std::filesystem::path("/proc") / std::to_string(pid);
    std::ifstream file(folder / "stat");
    if (!file)
        return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    auto info = parse_proc_stat(text.str());
    // The pid in the text must be the one asked for, or the entry is not taken as this process.
    if (!info || info->pid != pid)
        return std::nullopt;
    std::error_code error;
    auto executable = std::filesystem::read_symlink(folder / "exe", error);
    // A failed read of the link leaves `executable` empty and still returns the process.
    if (!error)
        info->executable = executable;
    return info;
}

Result<void> kill_process(pid_t pid)
{
    // Success means that the signal was sent, not that the process has already gone. A pid that no
    // longer exists is a failure.
    if (::kill(pid, SIGKILL) != 0)
        return fail(os_error_text(errno));
    return ok();
}

std::optional<std::filesystem::path> current_executable()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return path;
}

} // namespace ostrel::platform
