/*
 * Ties a loopback port to a process in two steps. The kernel's IPv4 TCP table gives the inode of
 * the listening socket, then the process's open descriptors are searched for a link to that inode.
 * The parser works on text alone and holds no state; whatever cannot be read or found ends as a
 * plain "no".
 */
#include "platform/listening_socket.hpp"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace ostrel::platform {

namespace {

// Runs of spaces count as one separator, so the padded columns of the table give no empty fields.
// The views point into `line` and are valid only as long as its text.
std::vector<std::string_view> split_fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        std::size_t end = line.find(' ', pos);
        if (end == std::string_view::npos)
            end = line.size();
        if (end > pos)
            fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return fields;
}

} // namespace

std::optional<std::uint64_t> loopback_listener_inode(std::string_view text, std::uint16_t port)
{
    // "sl local_address rem_address st ... inode": the kernel prints the address's network-order
    // bytes read as a native integer (127.0.0.1 is 0100007F on a little-endian machine), then the
    // port as a number, both in hex.
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "%08X:%04X", static_cast<unsigned>(htonl(INADDR_LOOPBACK)), port);
    std::size_t start = text.find('\n'); // skip the heading line
    while (start != std::string_view::npos && start < text.size()) {
        std::size_t end = text.find('\n', start + 1);
        auto line = text.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
        // Moved on before the checks below, so that each `continue` goes to the next line; npos
        // after an unterminated last line ends the loop.
        start = end;
        auto fields = split_fields(line);
        if (fields.size() < 10 || fields[1] != wanted || fields[3] != "0A") // 0A: LISTEN
            continue;
        std::uint64_t inode = 0;
        auto [ptr, error] = std::from_chars(fields[9].data(), fields[9].data() + fields[9].size(), inode);
        // Inode 0 names no socket, so the search goes on.
        if (error == std::errc() && inode != 0)
            return inode;
    }
    return std::nullopt;
}

bool process_listens_on_loopback(pid_t pid, std::uint16_t port)
{
    std::ifstream file("/proc/net/tcp");
    if (!file)
        return false;
    std::stringstream text;
    text << file.rdbuf();
    auto inode = loopback_listener_inode(text.str(), port);
    if (!inode)
        return false;
    // The link text of a socket descriptor: inode 51234 reads "socket:[51234]".
    auto wanted = "socket:[" + std::to_string(*inode) + "]";
    std::error_code error;
    auto folder = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
    // A folder that cannot be opened, because the process has ended or belongs to another user,
    // sets `error` and the answer is false.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code link_error;
        auto target = std::filesystem::read_symlink(entry->path(), link_error);
        // A descriptor may be closed between the listing and this read; its failure has its own
        // error code, so it skips one entry and does not end the search.
        if (!link_error && target.string() == wanted)
            return true;
    }
    return false;
}

} // namespace ostrel::platform
