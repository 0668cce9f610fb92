/*
 * Turns the kernel's memory text into two byte counts: the whole of /proc/meminfo is read into a
 * string, then scanned from the top once for each wanted line. A failure ends the work, and the
 * reader puts the path in front of the parser's message.
 */
#include "platform/system_memory.hpp"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

#include "util/str_cat.hpp"

namespace ostrel::platform {

namespace {

// The kB figure of the line "<name>:   <digits> kB", in bytes.
std::optional<std::uint64_t> meminfo_value(std::string_view text, std::string_view name)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        auto line = text.substr(start, end - start);
        start = end + 1;
        // The colon straight after the name keeps a longer key with the same start from matching,
        // and the size test keeps that index in range.
        if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':')
            continue;
        auto rest = line.substr(name.size() + 1);
        // from_chars accepts no leading blanks, so the padding goes first.
        auto digits = rest.find_first_not_of(' ');
        if (digits == std::string_view::npos)
            return std::nullopt;
        rest = rest.substr(digits);
        std::uint64_t kilobytes = 0;
        auto [ptr, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
        // The last test stops the multiplication by 1024 from wrapping; 2048 kB passes and gives
        // 2097152 bytes.
        if (error != std::errc() || ptr == rest.data() || kilobytes > UINT64_MAX / 1024)
            return std::nullopt;
        return kilobytes * 1024;
    }
    return std::nullopt;
}

} // namespace

Result<SystemMemory> parse_meminfo(std::string_view text)
{
    auto total = meminfo_value(text, "MemTotal");
    if (!total)
        return fail("no MemTotal line");
    auto available = meminfo_value(text, "MemAvailable");
    if (!available)
        return fail("no MemAvailable line");
    return SystemMemory{*total, *available};
}

Result<SystemMemory> read_system_memory()
{
    std::ifstream file("/proc/meminfo");
    if (!file)
        return fail("reading /proc/meminfo: cannot open the file");
    std::stringstream text;
    text << file.rdbuf();
    auto memory = parse_meminfo(text.str());
    if (!memory)
        return fail("reading /proc/meminfo: ", memory.error().message());
    return memory;
}

} // namespace ostrel::platform
