/*
 * Gathers facts about the system from uname, sysconf and a few small text files, and turns them
 * into ordered JSON. The collector does the reading, while the parsing and rounding functions work
 * only on the values passed to them and so can be run on any sample text. Both text parsers walk
 * the lines with one shared helper and stop at the first line with their key. A source that cannot
 * be read arrives as empty text and ends as an absent value.
 */
#include "app/support_diagnostics.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "legal/platform_identity.hpp"

namespace ostrel {

namespace {

// Unlike std::isspace, this does not depend on the locale and accepts negative char values, as
// bytes of UTF-8 text can be.
bool is_blank(char letter) { return letter == ' ' || letter == '\t' || letter == '\n' || letter == '\r' || letter == '\v' || letter == '\f'; }

// The result is a view into the caller's text, so it is valid only as long as that text is.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::string> non_blank(std::string_view text)
{
    auto trimmed = trim(text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

// An os-release value: one pair of enclosing quotes removed, and within double quotes the
// backslash escapes of the shell ("\"", "\\", "\$", "\`") undone.
std::string unquote_os_release_value(std::string_view value)
{
    value = trim(value);
    // The length test keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        char quote = value.front();
        value = value.substr(1, value.size() - 2);
        if (quote == '\'')
            return std::string(value);
        std::string out;
        for (std::size_t index = 0; index < value.size(); ++index) {
            // The backslash is skipped and the character after it copied unseen, so an escaped
            // quote cannot be mistaken for anything else. A backslash at the very end has nothing
            // to escape and is kept.
            if (value[index] == '\\' && index + 1 < value.size())
                ++index;
            out.push_back(value[index]);
        }
        return out;
    }
    return std::string(value);
}

// Reads to the end of the stream instead of asking for a size, since files under /proc report a
// size of 0. A missing file and an empty one both give an empty string.
std::string read_small_file(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The callback returns true to stop the walk. A final newline yields no extra empty line, and a
// last line without a newline is still delivered.
template <class OnLine>
void for_each_line(std::string_view text, OnLine&& on_line)
{
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (on_line(line))
            return;
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

} // namespace

nlohmann::ordered_json to_json(const SupportDiagnostics& diagnostics)
{
    auto optional = [](const std::optional<std::string>& value) -> nlohmann::ordered_json {
        // Both branches are spelled out as JSON because the conditional operator needs one common
        // type.
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["app_version"] = diagnostics.app_version;
    out["platform"] = diagnostics.platform;
    out["os_name"] = optional(diagnostics.os_name);
    out["os_version"] = optional(diagnostics.os_version);
    out["arch"] = diagnostics.arch;
    out["cpu_model"] = optional(diagnostics.cpu_model);
    out["ram_gb"] = diagnostics.ram_gb;
    return out;
}

std::optional<std::string> os_release_pretty_name(std::string_view os_release_text)
{
    std::optional<std::string> name;
    for_each_line(os_release_text, [&name](std::string_view line) {
        line = trim(line);
        constexpr std::string_view key = "PRETTY_NAME=";
        if (!line.starts_with(key))
            return false;
        // The search ends at this line even when its value is blank, so a later duplicate key is
        // not consulted.
        name = non_blank(unquote_os_release_value(line.substr(key.size())));
        return true;
    });
    return name;
}

std::optional<std::string> cpuinfo_model_name(std::string_view cpuinfo_text)
{
    std::optional<std::string> model;
    for_each_line(cpuinfo_text, [&model](std::string_view line) {
        auto colon = line.find(':');
        // The name is trimmed before the comparison because /proc/cpuinfo pads it with a tab
        // before the colon. Only the first colon splits the line, so later ones stay in the value.
        if (colon == std::string_view::npos || trim(line.substr(0, colon)) != "model name")
            return false;
        model = non_blank(line.substr(colon + 1));
        return true;
    });
    return model;
}

// For example, 16700000000 bytes are about 15.55 GiB and give 16, while 16500000000 are about
// 15.37 and give 15.
std::uint32_t ram_gb_from_bytes(double total_bytes)
{
    double gib = std::round(total_bytes / 1073741824.0);
    // Written as a negation so that NaN, for which every ordering comparison is false, also ends
    // as 0.
    if (!(gib > 0))
        return 0;
    constexpr double most = static_cast<double>(std::numeric_limits<std::uint32_t>::max());
    // Converting a double beyond the target's range is undefined behaviour, so the limit is
    // applied before the cast.
    return gib >= most ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(gib);
}

SupportDiagnostics collect_support_diagnostics()
{
    SupportDiagnostics diagnostics;
    diagnostics.app_version = legal::running_app_version();

    struct utsname names {};
    // If the kernel's word is unavailable, the platform below becomes "linux-unknown".
    diagnostics.arch = ::uname(&names) == 0 && names.machine[0] != '\0' ? names.machine : "unknown";
    diagnostics.platform = "linux-" + diagnostics.arch;
    diagnostics.os_name = "Linux";

    auto os_release = read_small_file("/etc/os-release");
    if (os_release.empty())
        os_release = read_small_file("/usr/lib/os-release");
    diagnostics.os_version = os_release_pretty_name(os_release);
    diagnostics.cpu_model = cpuinfo_model_name(read_small_file("/proc/cpuinfo"));

    long pages = ::sysconf(_SC_PHYS_PAGES);
    long page_size = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it cannot tell, which leaves the memory at 0. The factors
    // become doubles before the multiplication so that the product cannot overflow a long.
    if (pages > 0 && page_size > 0)
        diagnostics.ram_gb = ram_gb_from_bytes(static_cast<double>(pages) * static_cast<double>(page_size));
    return diagnostics;
}

} // namespace ostrel
