/*
 * Starts llama-server as a child process on a loopback port, waits until it answers as healthy,
 * and provides the means to talk to it and kill it. A start picks a port and a fresh key, spawns
 * the child with a watcher, ties it to the app's job object and polls /health until success, exit
 * or the time limit. The watcher and the waiting thread share an exit flag, the recent output and
 * a pid record slot through shared pointers. Later requests take their address and key from the
 * endpoint of the finished process.
 */
#include "engine/sidecar.hpp"

#include <algorithm>

#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include "engine/job_object.hpp"
#include "engine/sidecar_program.hpp"
#include "platform/listening_socket.hpp"
#include "platform/process_table.hpp"
#include "platform/secure_random.hpp"
#include "shell/app.hpp"
#include "util/log.hpp"
#include "util/os_error.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::engine {

namespace {

auto logger() { return log::get("ostrel_lib::engine::sidecar"); }

// Caps one health probe; the wait shortens it further as the time limit comes near.
constexpr auto kProbeTimeout = std::chrono::seconds(2);
constexpr auto kProbeInterval = std::chrono::milliseconds(250);

std::string optional_number(const std::optional<int>& value)
{
    return value ? fmt::format("Some({})", *value) : std::string("None");
}

std::string join(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

// The pid record of one sidecar, removed when the sidecar ends, also when it ended before the
// record was written.
class PidRecordSlot {
public:
    // The child may end before its record file is known. Then end() has found nothing to remove,
    // so the file is removed here instead of being kept.
    void set(std::filesystem::path file)
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            forget_sidecar_record(file);
        else
            m_file = std::move(file);
    }
    // Marks the end even when no file is set yet, which is how a later set() learns that it came
    // too late. The mutex makes the two orders the only possible ones.
    void end()
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        if (m_file)
            forget_sidecar_record(*m_file);
    }

private:
    std::mutex m_mutex;
    std::optional<std::filesystem::path> m_file;
    // Goes from false to true once and is not reset, so a slot serves a single child.
    bool m_ended = false;
};

// The watcher: records output lines and notices the end. It runs on the child's reader thread
// and holds its own references to `exited` and `recent_output`.
platform::ChildEventHandler make_watcher(std::string label, std::shared_ptr<std::atomic<bool>> exited,
                                         std::shared_ptr<RecentOutput> recent_output,
                                         std::shared_ptr<PidRecordSlot> record)
{
    // The captured shared pointers keep the flag, the output and the record alive for late events,
    // even after a failed start has returned.
    return [label = std::move(label), exited, recent_output, record](const platform::ChildEvent& event) {
        switch (event.kind) {
        case platform::ChildEvent::Kind::Output: {
            // A child can write bytes that are not valid UTF-8, so the text is repaired before it
            // is trimmed and logged. Blank lines are dropped and so take no place among the recent
            // lines.
            auto decoded = utf8::to_valid_lossy(event.text);
            auto line = trim_end_white_space(decoded);
            if (line.empty())
                return;
            logger()->debug("[{}] {}", label, line);
            recent_output->push(std::string(line));
            return;
        }
        case platform::ChildEvent::Kind::Error:
            logger()->warn("[{}] sidecar error: {}", label, event.text);
            return;
        case platform::ChildEvent::Kind::Terminated:
            logger()->warn("[{}] sidecar terminated (code={}, signal={})", label, optional_number(event.code),
                           optional_number(event.signal));
            // The record is ended before the flag is raised, so code that sees `exited` as true
            // knows that end() has already run.
            record->end();
            exited->store(true);
            return;
        }
    };
}

// Kills the child on every way out of a start unless the start succeeded.
class KillUnlessReleased {
public:
    // Holds its own reference to the child, so the kill works whichever return path destroys the
    // guard.
    KillUnlessReleased(std::shared_ptr<platform::ChildProcess> child, std::string_view label)
        : m_child(std::move(child)), m_label(label)
    {
    }
    ~KillUnlessReleased()
    {
        if (!m_child)
            return;
        if (auto killed = m_child->kill(); !killed)
            logger()->warn("[{}] failed to kill sidecar pid {}: {}", m_label, m_child->pid(), killed.error().message());
    }
    // Drops the reference, which turns the destructor into a no-op. Call it once the child has
    // been handed over or killed by other means.
    void release() { m_child.reset(); }

private:
    std::shared_ptr<platform::ChildProcess> m_child;
    std::string m_label;
};

SpawnError plain(std::string message) { return SpawnError{std::nullopt, std::move(message)}; }

} // namespace

void RecentOutput::push(std::string line)
{
    std::lock_guard lock(m_mutex);
    // Dropping the oldest line first keeps at most kRecentOutputLines, so a chatty server cannot
    // grow the memory without limit.
    if (m_lines.size() == kRecentOutputLines)
        m_lines.pop_front();
    m_lines.push_back(std::move(line));
}

std::vector<std::string> RecentOutput::snapshot() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, so the caller can read it while the reader thread goes
    // on adding lines.
    return {m_lines.begin(), m_lines.end()};
}

// Builds the key from 32 random bytes laid out as two version 4 UUIDs without dashes, giving 64
// hex digits. Six bits of each half are fixed, which leaves 2 x 122 = 244 random bits. When the
// random source fails, the error is returned and no key is made.
Result<std::string> make_launch_key()
{
    std::array<std::uint8_t, 32> bytes{};
    OSTREL_TRY_VOID(platform::fill_secure_random(bytes));
    for (std::size_t half = 0; half < 2; ++half) {
        auto* uuid = bytes.data() + half * 16;
        // Keeps the low four bits and sets the high ones: 0xA7 becomes 0x47. The next line keeps
        // six bits, so 0xFF becomes 0xBF.
        uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x40); // version 4
        uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80); // RFC 4122 variant
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    key.reserve(64);
    for (auto byte : bytes) {
        key.push_back(kHex[byte >> 4]);
        key.push_back(kHex[byte & 0x0F]);
    }
    return key;
}

std::vector<std::string> sidecar_environment(const std::vector<std::string>& inherited, std::string_view api_key)
{
    std::vector<std::string> environment;
    for (const auto& entry : inherited) {
        // An entry without "=" makes find return npos, and the whole entry then counts as the
        // name.
        std::string_view name = std::string_view(entry).substr(0, entry.find('='));
        // llama-server reads LLAMA_ARG_ variables as options, so inherited ones could change
        // settings that the command line leaves open. An inherited key is dropped as well, which
        // leaves the one appended below as the single entry of that name.
        if (name.starts_with("LLAMA_ARG_") || name == "LLAMA_API_KEY")
            continue;
        environment.push_back(entry);
    }
    environment.push_back(str_cat("LLAMA_API_KEY=", api_key));
    return environment;
}

Result<std::uint16_t> pick_free_port()
{
    UniqueFd socket_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, and getsockname then reads the choice back into
    // the same structure. The socket is bound but does not listen.
    address.sin_port = 0;
    if (socket_fd.get() < 0 ||
        ::bind(socket_fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fail("binding loopback :0 to pick a free port: ", os_error_text(errno));
    socklen_t length = sizeof address;
    if (::getsockname(socket_fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return fail("reading picked port: ", os_error_text(errno));
    // The kernel stores the port in network byte order; without the conversion, 8080 (0x1F90)
    // would read as 36895 (0x901F) on a little-endian machine.
    return ntohs(address.sin_port);
}

// Blocks until the child is healthy, has ended or has used up `health_limit`. Errors before the
// spawn leave no process behind. After it, a guard covers the ways out, and only a healthy child
// is passed on in the result.
SpawnResult spawn_sidecar(App& app, std::string_view label, const std::vector<std::string>& args,
                          std::optional<float> memory_estimate_gb, std::chrono::milliseconds health_limit)
{
    auto port = pick_free_port();
    if (!port)
        return tl::unexpected(plain(port.error().message()));
    auto key = make_launch_key();
    if (!key)
        return tl::unexpected(plain(key.error().message()));

    std::vector<std::string> arguments = args;
    // The address and port are set here, so callers pass neither. The key goes through the
    // environment and is not added to these arguments, which are logged below.
    arguments.insert(arguments.end(), {"--host", "127.0.0.1", "--port", std::to_string(*port)});
    for (auto& extra : sidecar_extra_arguments(app))
        arguments.push_back(std::move(extra));
    logger()->info("[{}] spawning sidecar on port {}: {}", label, *port, join(arguments, " "));

    auto program = sidecar_program_path(app);
    if (!program)
        return tl::unexpected(plain(str_cat("sidecar 'llama-server' not configured: ", program.error().message())));

    // These exist before the spawn because the watcher can run on its own thread before
    // spawn_child has returned.
    auto exited = std::make_shared<std::atomic<bool>>(false);
    auto recent_output = std::make_shared<RecentOutput>();
    auto record = std::make_shared<PidRecordSlot>();
    platform::ChildCommand command{*program, arguments, sidecar_environment(platform::current_environment(), *key)};
    auto child = platform::spawn_child(std::move(command), make_watcher(std::string(label), exited, recent_output, record));
    if (!child)
        return tl::unexpected(plain(str_cat("failed to spawn llama-server: ", child.error().message())));
    pid_t pid = (*child)->pid();
    // From here on an early return kills the child, until release() is called.
    KillUnlessReleased guard(*child, label);

    // A child that has ended already cannot be tied to anything, nor become an orphan: the wait
    // below reports its early exit.
    auto assigned = assign_to_job_object(app, pid);
    if (assigned)
        record->set(*assigned);
    else if (!(*child)->has_ended() && platform::read_process(pid)) // a zombie reads as gone too
        return tl::unexpected(plain(str_cat("sidecar pid ", pid,
                                            " could not be tied to the app's job object (killed rather than risk an orphan): ",
                                            assigned.error().message())));

    auto endpoint = SidecarEndpoint{str_cat("http://127.0.0.1:", *port), *key};
    // The probe is built without the Authorization header, so the key is not sent while it is
    // still open who answers on the port.
    HttpRequest probe;
    probe.url = endpoint.base_url + "/health";
    probe.timeout = kProbeTimeout;
    probe.connect_timeout = kProbeTimeout;

    // The steady clock keeps the limit unaffected by changes of the system time.
    auto deadline = std::chrono::steady_clock::now() + health_limit;
    for (;;) {
        // Checked at the top of each round, so a child that dies early ends the wait without using
        // up the limit.
        if (exited->load()) {
            auto lines = recent_output->snapshot();
            // A recognised failure returns its kind and a message that can draw on the memory
            // estimate, while the raw lines go to the log. An unrecognised one carries the last
            // output in the message itself.
            auto kind = classify_sidecar_failure(lines);
            if (!kind)
                return tl::unexpected(plain(str_cat("sidecar exited before becoming healthy", last_output_suffix(lines, args))));
            logger()->error("[{}] sidecar cannot load ({}); last output: {}", label, failure_kind_name(*kind), join(lines, " | "));
            return tl::unexpected(SpawnError{kind, load_failure_message(*kind, memory_estimate_gb)});
        }
        // No probe runs on past the limit: the server is killed at it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // With 9 seconds left the probe gets the full 2,000 ms; with 1.3 seconds left it gets
        // 1,300.
        probe.timeout = std::clamp(left, std::chrono::milliseconds(100), std::chrono::milliseconds(kProbeTimeout));
        probe.connect_timeout = probe.timeout;
        auto answer = send_http(probe);
        // A 2xx counts only from our own child: another local program may have taken the port
        // between the pick and the child's bind, and it must never receive the key or the texts.
        if (answer && answer->status >= 200 && answer->status < 300 && platform::process_listens_on_loopback(pid, *port)) {
            logger()->info("[{}] sidecar healthy on port {}", label, *port);
            // The child stays alive from here on, and the returned SidecarProcess carries it
            // together with the watcher's exit flag and output.
            guard.release();
            auto process = std::make_unique<SidecarProcess>();
            process->api_key = *key;
            process->memory_estimate_gb = memory_estimate_gb;
            process->child = *child;
            process->exited = exited;
            process->recent_output = recent_output;
            process->port = *port;
            return process;
        }
        // Tested after the probe, so even a limit of zero allows one attempt.
        if (std::chrono::steady_clock::now() >= deadline) {
            auto killed = (*child)->kill();
            if (killed)
                logger()->info("[{}] killed sidecar pid {}", label, pid);
            else
                logger()->warn("[{}] failed to kill sidecar pid {}: {}", label, pid, killed.error().message());
            // The child was killed just above; without the release the destructor would kill it a
            // second time.
            guard.release();
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(health_limit).count();
            auto failed = plain(str_cat("sidecar did not become healthy within ", seconds, "s",
                                        last_output_suffix(recent_output->snapshot(), args)));
            // Marks the timeout apart from the other unclassified errors, which likewise carry no
            // failure kind.
            failed.not_healthy_in_time = true;
            return tl::unexpected(std::move(failed));
        }
        std::this_thread::sleep_for(kProbeInterval);
    }
}

// Takes ownership, so the process object is gone after the call whether or not the kill worked. A
// null process, or one without a child, is accepted and does nothing.
void kill_sidecar(std::unique_ptr<SidecarProcess> process, std::string_view label)
{
    if (!process || !process->child)
        return;
    auto pid = process->child->pid();
    if (auto killed = process->child->kill(); killed)
        logger()->info("[{}] killed sidecar pid {}", label, pid);
    else
        logger()->warn("[{}] failed to kill sidecar pid {}: {}", label, pid, killed.error().message());
}

SidecarEndpoint sidecar_endpoint(const SidecarProcess& process)
{
    // Builds the same base address that the health probe used, from the stored port.
    return {str_cat("http://127.0.0.1:", process.port), process.api_key};
}

namespace {

HttpRequest authorised(const SidecarEndpoint& endpoint, std::string_view method, std::string_view path)
{
    HttpRequest request;
    request.method = std::string(method);
    request.url = str_cat(endpoint.base_url, path);
    // Adds the launch key that the child received as LLAMA_API_KEY, so a request built for one
    // start does not fit the server of the next, which has another key.
    request.headers.push_back({"Authorization", str_cat("Bearer ", endpoint.api_key), true});
    return request;
}

} // namespace

// Sets no time limits; a caller that needs them adds them to the returned request, as the /props
// query does.
HttpRequest sidecar_get(const SidecarEndpoint& endpoint, std::string_view path)
{
    return authorised(endpoint, "GET", path);
}

HttpRequest sidecar_post(const SidecarEndpoint& endpoint, std::string_view path)
{
    return authorised(endpoint, "POST", path);
}

std::vector<std::string> recent_output_snapshot(const SidecarProcess& process)
{
    // A process without an output buffer gives an empty list.
    return process.recent_output ? process.recent_output->snapshot() : std::vector<std::string>{};
}

} // namespace ostrel::engine
