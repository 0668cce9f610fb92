// The /proc readers: memory figures, a process's parent and start time, and who listens on a
// loopback port.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/listening_socket.hpp"
#include "platform/process_table.hpp"
#include "platform/system_memory.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::platform {
namespace {

// Checks each /proc reader on fixed text, where the exact figures are known, and on the running
// test process, where the system calls give the answer to compare with. The text parsers return no
// value for input they can't use, so a caller can tell "unknown" from zero. The socket test takes
// a real listener through bind and listen and asks at each stage who holds it.
TEST(SystemMemory, ReadsTotalAndAvailableFromMeminfo)
{
    auto parsed = parse_meminfo("MemTotal:       16318480 kB\nMemFree:  1 kB\nMemAvailable:    8159240 kB\n");
    ASSERT_TRUE(parsed);
    // A kB in this file is 1024 bytes, and the MemFree line between the two wanted ones is
    // skipped.
    EXPECT_EQ(parsed->total_bytes, 16318480ULL * 1024);
    EXPECT_EQ(parsed->available_bytes, 8159240ULL * 1024);

    // Both figures are required: without MemAvailable there is no result, not a zero.
    EXPECT_FALSE(parse_meminfo("MemTotal: 10 kB\n"));
    EXPECT_FALSE(parse_meminfo("MemTotalX: 10 kB\nMemAvailable: 5 kB\n"));

    auto real = read_system_memory();
    ASSERT_TRUE(real) << real.error().message();
    EXPECT_GT(real->total_bytes, 0U);
    EXPECT_LE(real->available_bytes, real->total_bytes);
}

TEST(ProcessTable, ReadsParentStartTimeAndExecutable)
{
    // A command name with spaces and parentheses does not shift the fields.
    auto stat = parse_proc_stat("4242 (llama (server) x) S 17 4242 4242 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 987654 0 0");
    // The name ends at the last parenthesis. Ending it at the first one would leave "x) S 17", and
    // the S would be read as the parent.
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->pid, 4242);
    EXPECT_EQ(stat->parent_pid, 17);
    EXPECT_EQ(stat->start_time, 987654U);
    // A zombie counts as no process, so a child that has ended but has not been waited for is
    // already gone to callers.
    EXPECT_FALSE(parse_proc_stat("4242 (zombie) Z 17 4242 4242 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 987654 0 0"));
    EXPECT_FALSE(parse_proc_stat("4242 (short) S 17"));

    auto self = read_process(getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->parent_pid, getppid());
    EXPECT_EQ(self->executable, current_executable());
    EXPECT_FALSE(read_process(999999999));
}

TEST(ListeningSocket, OnlyTheProcessHoldingTheListenerIsTheListener)
{
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0, so the kernel picks a free one and getsockname has to read it back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    auto port = ntohs(address.sin_port);

    EXPECT_FALSE(process_listens_on_loopback(getpid(), port)) << "bound but not listening yet";
    ASSERT_EQ(::listen(listener.get(), 1), 0);
    EXPECT_TRUE(process_listens_on_loopback(getpid(), port));
    EXPECT_FALSE(process_listens_on_loopback(getppid(), port));
    // For port 65535 the sum wraps to 0 in the cast.
    EXPECT_FALSE(process_listens_on_loopback(getpid(), static_cast<std::uint16_t>(port + 1)));
}

TEST(ListeningSocket, ReadsTheListenerInodeOfAProcNetTcpText)
{
    std::string text =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 4711 1 0 100 0 0 10 0\n"
        "   1: 00000000:1F91 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 4712 1 0 100 0 0 10 0\n"
        "   2: 0100007F:1F92 0100007F:D431 01 00000000:00000000 00:00000000 00000000     0        0 4713 1 0 100 0 0 10 0\n";
    EXPECT_EQ(loopback_listener_inode(text, 0x1F90), 4711U);
    EXPECT_EQ(loopback_listener_inode(text, 0x1F91), std::nullopt); // all addresses, not loopback
    EXPECT_EQ(loopback_listener_inode(text, 0x1F92), std::nullopt); // a connection, not a listener
}

} // namespace
} // namespace ostrel::platform
