/*
 * Makes sure that one process serves a data folder and that later launches are passed to it. A
 * launch either wins an flock and becomes the listener, or connects to the holder's Unix socket,
 * sends its command line and waits for one byte in reply. The lock decides who the instance is and
 * the socket only carries launches, so the socket file is made and removed only while the lock is
 * held. Once started, a single thread serves connections in turn until an eventfd wakes it to
 * stop. When a restart is under way, the lock descriptor outlives the object and the next program
 * takes it up again.
 */
#include "app/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <utility>

#include "platform/private_temp_folder.hpp"
#include "shell/app.hpp"
#include "util/content_hash.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib"); }

constexpr char kMagic[4] = {'O', 'S', 'I', '1'};
// Both limits are checked before memory is set aside for what the sender announced, so a false
// count or length costs nothing.
constexpr std::uint32_t kMaxTexts = 65'536;
constexpr std::uint32_t kMaxBytes = 1024 * 1024;
// Limits the search for a free lock or a listening socket. The two limits in seconds below apply
// to each blocking send or receive, not to a whole exchange.
constexpr auto kConnectPatience = std::chrono::seconds(5);
constexpr int kAcknowledgementSeconds = 10;
constexpr int kReadSeconds = 5;
constexpr char kAcknowledgement = 'k';

std::string errno_text(int error) { return std::strerror(error); }

// Most significant byte first: 300 (0x0000012C) goes out as 00 00 01 2C.
void put_u32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// The bytes must be unsigned and widened before the shift: a signed 0x80 or above would spread its
// sign over the higher bits.
std::uint32_t get_u32(const unsigned char* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
           std::uint32_t(bytes[3]);
}

// The count includes the working folder, so it is one more than the arguments. For {"ostrel",
// "a.md"} in "/tmp" the count is 3 and the message has 4 + 4 + (4 + 4) + (4 + 6) + (4 + 4) = 34
// bytes. The size limits are applied by the reader, not here.
std::string encode_launch(const LaunchHandover& launch)
{
    std::string out(kMagic, sizeof(kMagic));
    put_u32(out, static_cast<std::uint32_t>(launch.arguments.size() + 1));
    auto put_text = [&out](const std::string& text) {
        put_u32(out, static_cast<std::uint32_t>(text.size()));
        out += text;
    };
    put_text(launch.working_dir.string());
    for (const auto& argument : launch.arguments)
        put_text(argument);
    return out;
}

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a peer that has closed
// into an error return; without it SIGPIPE would end the process.
bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Reads exactly `size` bytes; false at the end of the stream, on a timeout or an error.
bool read_exact(int fd, void* buffer, std::size_t size)
{
    auto* at = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t got = ::recv(fd, at, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 is the end of the stream. A timeout set by set_timeouts arrives as -1 with EAGAIN and
        // ends the read as well.
        if (got <= 0)
            return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Mirrors encode_launch and checks each number before using it. Any error means that the caller
// drops the whole launch; no partial launch is returned.
Result<LaunchHandover> read_launch(int fd)
{
    unsigned char header[8];
    if (!read_exact(fd, header, sizeof(header)))
        return fail("the launch ended early");
    if (std::memcmp(header, kMagic, sizeof(kMagic)) != 0)
        return fail("not a launch of this program");
    std::uint32_t count = get_u32(header + 4);
    // At least one text is needed, because the first is taken as the working folder below.
    if (count == 0 || count > kMaxTexts)
        return fail("a launch of ", count, " texts");
    std::uint64_t total = 0;
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::uint32_t index = 0; index < count; ++index) {
        unsigned char length_bytes[4];
        if (!read_exact(fd, length_bytes, sizeof(length_bytes)))
            return fail("the launch ended early");
        std::uint32_t length = get_u32(length_bytes);
        // The 64-bit sum cannot wrap on 32-bit lengths, and it is checked before the text is
        // allocated: a length of 0xFFFFFFFF fails here instead of asking for 4 GiB. Only text
        // bytes count, not the length fields, and exactly 1 MiB still passes.
        total += length;
        if (total > kMaxBytes)
            return fail("a launch of more than 1 MiB");
        std::string text(length, '\0');
        if (length > 0 && !read_exact(fd, text.data(), length))
            return fail("the launch ended early");
        texts.push_back(std::move(text));
    }
    LaunchHandover launch;
    launch.working_dir = std::filesystem::path(texts.front());
    launch.arguments.assign(std::make_move_iterator(texts.begin() + 1), std::make_move_iterator(texts.end()));
    return launch;
}

// Without these a silent peer would hold the only listener thread for good, and stop(), which
// joins that thread, would wait with it.
void set_timeouts(int fd, int seconds)
{
    struct timeval timeout {};
    timeout.tv_sec = seconds;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
}

// The user id of the process at the other end of `fd`.
std::optional<uid_t> peer_uid(int fd)
{
    struct ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

// The path must fit with its terminating zero, so a text as long as sun_path is refused too. The
// copy of size() + 1 bytes relies on that check.
Result<sockaddr_un> socket_address(const std::filesystem::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof(address.sun_path))
        return fail("the socket path ", text, " is too long");
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// Sole owner of a descriptor, with -1 for none. release() gives it up without closing it, for the
// moment when another object takes over.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

enum class ConnectOutcome { Connected, NobodyListens, Failed };

// Whether `fd` is an open descriptor of the file at `path` (the same file, not only the same name).
bool is_descriptor_of(int fd, const std::filesystem::path& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// The lock descriptor the program this one replaced handed down, taken out of the environment so
// that no program this one starts sees it; -1 when there is none or the value is not a descriptor
// number beyond the standard three.
int take_inherited_lock()
{
    const char* named = std::getenv(kInheritedLockVariable);
    if (!named)
        return -1;
    // Copied first, since unsetenv may invalidate the text that getenv points to.
    const std::string text = named;
    ::unsetenv(kInheritedLockVariable);
    int fd = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
    // The whole value must be a number: "7x" parses as 7 but stops before the end, so it is
    // refused.
    if (error != std::errc() || end != text.data() + text.size() || fd < 3)
        return -1;
    return fd;
}

} // namespace

// Claiming, as a friend of SingleInstance so that only a successful claim makes one.
struct InstanceClaimer {
    static Result<InstanceClaim> claim(const std::filesystem::path& app_data_dir, const LaunchHandover& launch,
                                       int inherited_lock);
    static Result<std::unique_ptr<SingleInstance>> listen(Fd& lock, const std::filesystem::path& socket_path);
    static Result<void> hand_over(int fd, const LaunchHandover& launch);
};

// Needs the lock to be held already. The descriptor leaves `lock` only after every step has
// succeeded; on an error the caller's Fd still owns it and closes it.
Result<std::unique_ptr<SingleInstance>> InstanceClaimer::listen(Fd& lock, const std::filesystem::path& socket_path)
{
    auto address = OSTREL_TRY(socket_address(socket_path));
    // A socket left behind by an instance that died; the lock proves nobody serves it.
    ::unlink(socket_path.c_str());
    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener.get() < 0)
        return fail("cannot create a socket: ", errno_text(errno));
    // bind creates the socket file and fails when the name exists, which is why the old file is
    // removed first.
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return fail("cannot bind ", socket_path.string(), ": ", errno_text(errno));
    if (::listen(listener.get(), 16) != 0) {
        ::unlink(socket_path.c_str());
        return fail("cannot listen on ", socket_path.string(), ": ", errno_text(errno));
    }
    int lock_fd = lock.release();
    // The constructor is private and open to this friend only, so std::make_unique could not call
    // it.
    return std::unique_ptr<SingleInstance>(new SingleInstance(lock_fd, listener.release(), socket_path));
}

// The peer is checked before anything is sent, so the command line and folder never reach another
// user's process. The wait for the answer includes the time the running instance's callback takes,
// since serve() replies only after it returns.
Result<void> InstanceClaimer::hand_over(int fd, const LaunchHandover& launch)
{
    auto uid = peer_uid(fd);
    if (!uid || *uid != ::getuid())
        return fail("the socket's listener runs as another user");
    set_timeouts(fd, kAcknowledgementSeconds);
    if (!write_all(fd, encode_launch(launch)))
        return fail("the running instance did not take the launch: ", errno_text(errno));
    char answer = 0;
    if (!read_exact(fd, &answer, 1) || answer != kAcknowledgement)
        return fail("the running instance did not acknowledge the launch");
    return ok();
}

// Tries an inherited lock first, then the lock file, then the holder's socket. Trouble before
// another holder is known lets this process run alone. Once the lock is seen to be held elsewhere,
// failing to reach the holder is an error, because running alone would put two instances on one
// data folder.
Result<InstanceClaim> InstanceClaimer::claim(const std::filesystem::path& app_data_dir, const LaunchHandover& launch,
                                             int inherited_lock)
{
    InstanceClaim claim;
    auto folder = single_instance_folder();
    if (!folder) {
        logger()->warn("Single-instance: unavailable ({}); this instance runs alone", folder.error().message());
        return claim;
    }
    auto key = single_instance_key(app_data_dir);
    auto lock_path = *folder / (key + ".lock");
    auto socket_path = *folder / (key + ".sock");
    // Checked before the lock file is opened; the connection attempts below reuse the address.
    auto address = socket_address(socket_path);
    if (!address) {
        logger()->warn("Single-instance: unavailable ({}); this instance runs alone", address.error().message());
        return claim;
    }

    // Holding the lock, this process is the instance once it listens.
    auto become_instance = [&claim, &socket_path](Fd& held) -> Result<InstanceClaim> {
        auto listening = listen(held, socket_path);
        if (!listening) {
            logger()->warn("Single-instance: unavailable ({}); this instance runs alone", listening.error().message());
            // The lambda holds `claim` by reference, so the move must be written out: its
            // unique_ptr cannot be copied. The lock stays with `held`, whose destructor gives it
            // up.
            return std::move(claim);
        }
        claim.instance = std::move(*listening);
        return std::move(claim);
    };

    // A restart: the claim came down with the descriptor, whose lock is held already. It is closed
    // at the next exec again, like every other descriptor of the program.
    if (inherited_lock >= 0 && is_descriptor_of(inherited_lock, lock_path)) {
        // Owned only after the check above: a number that names some other open file must not be
        // closed here.
        Fd held(inherited_lock);
        ::fcntl(held.get(), F_SETFD, FD_CLOEXEC);
        // An flock belongs to the open file, not the process, so it survives exec and asking again
        // through the same descriptor succeeds at once. If it fails, the descriptor is closed and
        // the normal path follows.
        if (::flock(held.get(), LOCK_EX | LOCK_NB) == 0)
            return become_instance(held);
    }

    // stop() removes the socket but leaves this file in place. If it were deleted, one process
    // could hold the lock on the old file while another locked a new one of the same name.
    Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0) {
        logger()->warn("Single-instance: unavailable (cannot open {}: {}); this instance runs alone", lock_path.string(),
                       errno_text(errno));
        return claim;
    }

    // The holder of the lock may be between taking it and listening, or may just be ending: keep
    // trying both the lock and the socket for a while.
    auto deadline = std::chrono::steady_clock::now() + kConnectPatience;
    while (true) {
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0)
            return become_instance(lock);
        // EWOULDBLOCK means that another process holds the lock; only then, or after an
        // interruption, is the socket worth trying.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            logger()->warn("Single-instance: unavailable (cannot lock {}: {}); this instance runs alone",
                           lock_path.string(), errno_text(errno));
            return claim;
        }
        // A new socket for each round, since one whose connect failed cannot be relied on for
        // another attempt.
        Fd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (connection.get() < 0)
            return fail("cannot create a socket: ", errno_text(errno));
        if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0) {
            // A failed hand-over is not tried again: the instance may have acted on the launch
            // even though its reply did not arrive.
            OSTREL_TRY_VOID(hand_over(connection.get(), launch));
            claim.handed_over = true;
            return claim;
        }
        // ENOENT: the socket is not bound yet or already removed. ECONNREFUSED: the file is there
        // but nobody listens on it. These may pass, so the loop goes on.
        if (errno != ENOENT && errno != ECONNREFUSED && errno != EAGAIN && errno != EINTR)
            return fail("cannot reach the running instance: ", errno_text(errno));
        if (std::chrono::steady_clock::now() >= deadline)
            return fail("the running instance does not answer");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Takes ownership of both descriptors. The eventfd may be -1 after a failure, which start()
// checks.
SingleInstance::SingleInstance(int lock_fd, int listen_fd, std::filesystem::path socket_path)
    : m_lock_fd(lock_fd)
    , m_listen_fd(listen_fd)
    , m_wake_fd(::eventfd(0, EFD_CLOEXEC))
    , m_socket_path(std::move(socket_path))
{
}

SingleInstance::~SingleInstance() { stop(); }

// Does nothing if the thread is running or the listener is closed, so an instance cannot be
// started again after stop().
void SingleInstance::start(OnLaunch on_launch)
{
    if (m_thread.joinable() || m_listen_fd < 0 || m_wake_fd < 0)
        return;
    // Stored before the thread exists, so serve() can read it without a lock.
    m_on_launch = std::move(on_launch);
    m_thread = std::thread([this] { serve(); });
}

// The thread is joined before the descriptors are closed, because serve() uses them without a
// lock. It must not be called from the launch callback, where the thread would have to join
// itself.
void SingleInstance::stop()
{
    if (m_thread.joinable()) {
        std::uint64_t one = 1;
        // serve() never reads the eventfd, so it stays readable: a wake-up sent while a launch is
        // being handled is seen at the next poll.
        ssize_t ignored = ::write(m_wake_fd, &one, sizeof(one));
        (void)ignored;
        m_thread.join();
    }
    if (m_listen_fd >= 0) {
        ::close(m_listen_fd);
        m_listen_fd = -1;
        ::unlink(m_socket_path.c_str());
    }
    if (m_wake_fd >= 0) {
        ::close(m_wake_fd);
        m_wake_fd = -1;
    }
    if (m_lock_fd >= 0) {
        ::close(m_lock_fd);
        m_lock_fd = -1;
    }
}

int SingleInstance::hand_down_claim()
{
    // Still closed by any exec until the restart's own clears that (a child started meanwhile must
    // not keep the claim alive).
    int lock_fd = std::exchange(m_lock_fd, -1);
    // With m_lock_fd already -1, stop() ends the thread and removes the socket but skips closing
    // the lock.
    stop();
    return lock_fd;
}

void SingleInstance::serve()
{
    while (true) {
        pollfd watched[2] = {{m_listen_fd, POLLIN, 0}, {m_wake_fd, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            logger()->error("Single-instance: the listener stopped: {}", errno_text(errno));
            return;
        }
        // Looked at before the listener, so a stop goes ahead of launches that are still waiting.
        if (watched[1].revents != 0)
            return;
        if ((watched[0].revents & POLLIN) == 0)
            continue;
        Fd connection(::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.get() < 0)
            continue;
        auto uid = peer_uid(connection.get());
        if (!uid || *uid != ::getuid()) {
            logger()->warn("Single-instance: refused a launch from another user");
            continue;
        }
        set_timeouts(connection.get(), kReadSeconds);
        auto launch = read_launch(connection.get());
        if (!launch) {
            logger()->warn("Single-instance: dropped a launch: {}", launch.error().message());
            // The connection closes without a reply, which the sender's hand_over reports as a
            // failure.
            continue;
        }
        // Runs on this thread, so a slow callback keeps later launches waiting. The reply follows
        // its return and tells the sender that it may end.
        m_on_launch(std::move(*launch));
        write_all(connection.get(), std::string_view(&kAcknowledgement, 1));
    }
}

Result<InstanceClaim> claim_single_instance(const std::filesystem::path& app_data_dir, const LaunchHandover& launch,
                                           int inherited_lock)
{
    return InstanceClaimer::claim(app_data_dir, launch, inherited_lock);
}

std::unique_ptr<SingleInstance> claim_single_instance_or_exit(std::vector<std::string> arguments)
{
    // Taken before any early return, so the variable is gone from the environment even when there
    // is no data folder.
    const int inherited_lock = take_inherited_lock();
    auto paths = AppPaths::from_environment();
    if (!paths.data_dir) {
        logger()->warn("Single-instance: unavailable ({}); this instance runs alone", paths.error);
        return nullptr;
    }
    LaunchHandover launch;
    launch.arguments = std::move(arguments);
    std::error_code cwd_error;
    // The error_code form does not throw when the current folder has been deleted; the launch then
    // carries an empty path.
    launch.working_dir = std::filesystem::current_path(cwd_error);
    auto claim = claim_single_instance(*paths.data_dir, launch, inherited_lock);
    if (!claim) {
        std::string message = str_cat("Ostrel is already running but did not take this launch: ", claim.error().message());
        logger()->error("{}", message);
        logger()->flush();
        std::cerr << message << std::endl;
        std::exit(1);
    }
    if (claim->handed_over) {
        logger()->info("Single-instance: handed this launch to the running instance");
        logger()->flush();
        std::exit(0);
    }
    return std::move(claim->instance);
}

Result<std::filesystem::path> single_instance_folder() { return platform::private_temp_folder(); }

std::string single_instance_key(const std::filesystem::path& app_data_dir)
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(app_data_dir, error);
    if (error)
        absolute = app_data_dir;
    // Works on the text alone: "/srv/./a/../data" becomes "/srv/data", but links are not resolved.
    auto normal = absolute.lexically_normal();
    // A trailing slash leaves an empty filename. The root has one too, and is kept as it is.
    if (normal.filename().empty() && normal.has_parent_path() && normal != normal.root_path())
        normal = normal.parent_path(); // "/data/" and "/data" are one folder
    Sha256 hash;
    hash.update(normal.native());
    // Always 25 characters however long the folder's path is, which helps the socket path fit in
    // sun_path.
    return "instance-" + hash.finish_hex().substr(0, 16);
}

} // namespace ostrel
