#include "platform/child_process.hpp"

#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_set>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

extern char** environ;

namespace ostrel::platform {

struct ChildProcess::State {
    pid_t pid = -1;
    mutable std::mutex mutex; // held around the reap and around every signal, so no signal hits a reaped pid
    bool reaped = false;
    int input_fd = -1; // the write end of the input pipe, until send_input

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State()
    {
        if (input_fd >= 0)
            ::close(input_fd);
    }
};

namespace {

// A line longer than this is reported in pieces; a child cannot make us hold unbounded output.
constexpr std::size_t kMaxLineBytes = 64 * 1024;

// The children that have not ended, for `kill_all_children`.
std::mutex g_live_mutex;
std::unordered_set<std::shared_ptr<ChildProcess::State>>& live_children()
{
    static auto* children = new std::unordered_set<std::shared_ptr<ChildProcess::State>>();
    return *children;
}

// The reader threads still running, so that the program's end can wait for their last events
// (a handler that logs while the process's statics are being destroyed would crash it). Leaked on
// purpose, like the set above: a reader may outlive every static.
struct Watchers {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
};
Watchers& watchers()
{
    static auto* instance = new Watchers();
    return *instance;
}

// The one thread that forks. It is never ended (the object is leaked on purpose), so the death
// signal of its children fires only when the whole process ends.
class Launcher {
public:
    static Launcher& instance()
    {
        static auto* launcher = new Launcher();
        return *launcher;
    }

    template <class F>
    auto run(F work) -> decltype(work())
    {
        auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
        auto result = task->get_future();
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back([task] { (*task)(); });
        }
        m_wake.notify_one();
        return result.get();
    }

private:
    Launcher()
    {
        std::thread([this] {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock lock(m_mutex);
                    m_wake.wait(lock, [this] { return !m_jobs.empty(); });
                    job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                }
                job();
            }
        }).detach();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
};

struct Pipe {
    int read = -1;
    int write = -1;
};

Result<Pipe> make_pipe()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return fail("creating a pipe: ", os_error_text(errno));
    return Pipe{fds[0], fds[1]};
}

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

// Marks every descriptor from 3 up close-on-exec, in the child between fork and exec (only
// async-signal-safe calls there). close_range does it in one call; older kernels get the loop.
void mark_descriptors_cloexec(int max_fd)
{
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    for (int fd = 3; fd < max_fd; ++fd) {
        int flags = fcntl(fd, F_GETFD);
        if (flags >= 0)
            fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

struct Prepared {
    std::string program;
    std::vector<std::string> argument_texts;
    std::vector<std::string> environment_texts;
    std::vector<char*> argv;
    std::vector<char*> envp;
    int max_fd = 1024;
    std::optional<std::uint64_t> address_space_limit;
    bool raw_stdout = false;
    bool input_pipe = false;
};

Prepared prepare(ChildCommand command)
{
    Prepared prepared;
    prepared.program = command.program.string();
    prepared.argument_texts.push_back(prepared.program);
    for (auto& argument : command.arguments)
        prepared.argument_texts.push_back(std::move(argument));
    prepared.environment_texts = std::move(command.environment);
    for (auto& text : prepared.argument_texts)
        prepared.argv.push_back(text.data());
    prepared.argv.push_back(nullptr);
    for (auto& text : prepared.environment_texts)
        prepared.envp.push_back(text.data());
    prepared.envp.push_back(nullptr);
    long open_max = sysconf(_SC_OPEN_MAX);
    prepared.max_fd = open_max > 0 && open_max < 65536 ? static_cast<int>(open_max) : 65536;
    prepared.address_space_limit = command.address_space_limit;
    prepared.raw_stdout = command.raw_stdout;
    prepared.input_pipe = command.input_pipe;
    return prepared;
}

struct Spawned {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    int in = -1; // the write end of the input pipe, when asked for
};

// Runs on the launcher thread.
Result<Spawned> fork_and_exec(const Prepared& prepared)
{
    auto status = OSTREL_TRY(make_pipe());
    auto out = make_pipe();
    if (!out) {
        close_fd(status.read);
        close_fd(status.write);
        return Unexpected(out.error());
    }
    auto err = make_pipe();
    if (!err) {
        close_fd(status.read);
        close_fd(status.write);
        close_fd(out->read);
        close_fd(out->write);
        return Unexpected(err.error());
    }
    Pipe in;
    if (prepared.input_pipe) {
        auto made = make_pipe();
        if (!made) {
            close_fd(status.read);
            close_fd(status.write);
            close_fd(out->read);
            close_fd(out->write);
            close_fd(err->read);
            close_fd(err->write);
            return Unexpected(made.error());
        }
        in = *made;
    }
    auto close_all = [&] {
        close_fd(status.read);
        close_fd(status.write);
        close_fd(out->read);
        close_fd(out->write);
        close_fd(err->read);
        close_fd(err->write);
        close_fd(in.read);
        close_fd(in.write);
    };

    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        int error = errno;
        close_all();
        return fail("fork: ", os_error_text(error));
    }
    if (pid == 0) {
        // The child: async-signal-safe calls only until exec.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127); // the parent died before the death signal was armed
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; ++sig)
            if (sig != SIGKILL && sig != SIGSTOP)
                signal(sig, SIG_DFL);
        if (in.read >= 0) {
            dup2(in.read, STDIN_FILENO);
        } else {
            int null_fd = open("/dev/null", O_RDONLY);
            if (null_fd >= 0) {
                dup2(null_fd, STDIN_FILENO);
                if (null_fd > STDERR_FILENO)
                    close(null_fd);
            }
        }
        dup2(out->write, STDOUT_FILENO);
        dup2(err->write, STDERR_FILENO);
        mark_descriptors_cloexec(prepared.max_fd);
        if (prepared.address_space_limit) {
            const struct rlimit space{static_cast<rlim_t>(*prepared.address_space_limit),
                                      static_cast<rlim_t>(*prepared.address_space_limit)};
            const struct rlimit no_core{0, 0};
            if (setrlimit(RLIMIT_AS, &space) != 0 || setrlimit(RLIMIT_CORE, &no_core) != 0) {
                int error = errno;
                ssize_t written = write(status.write, &error, sizeof error);
                (void)written;
                _exit(127);
            }
        }
        execve(prepared.program.c_str(), prepared.argv.data(), prepared.envp.data());
        int error = errno;
        ssize_t written = write(status.write, &error, sizeof error);
        (void)written;
        _exit(127);
    }

    close_fd(status.write);
    close_fd(out->write);
    close_fd(err->write);
    close_fd(in.read);
    int exec_error = 0;
    ssize_t got;
    do {
        got = read(status.read, &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
    close_fd(status.read);
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        int reaped_status = 0;
        while (waitpid(pid, &reaped_status, 0) < 0 && errno == EINTR) {
        }
        close_fd(out->read);
        close_fd(err->read);
        close_fd(in.write);
        return fail(os_error_text(exec_error));
    }
    return Spawned{pid, out->read, err->read, in.write};
}

// Splits a stream into lines and hands each to the handler.
class LineSplitter {
public:
    LineSplitter(ChildStream stream, const ChildEventHandler& handler, bool raw = false)
        : m_stream(stream), m_handler(handler), m_raw(raw)
    {
    }

    void feed(const char* data, std::size_t size)
    {
        if (m_raw) {
            m_line.assign(data, size);
            emit();
            return;
        }
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == '\n') {
                emit();
                continue;
            }
            m_line.push_back(data[i]);
            if (m_line.size() >= kMaxLineBytes)
                emit();
        }
    }

    void finish()
    {
        if (!m_line.empty())
            emit();
    }

private:
    void emit()
    {
        ChildEvent event;
        event.kind = ChildEvent::Kind::Output;
        event.stream = m_stream;
        event.text = std::move(m_line);
        m_line.clear();
        m_handler(event);
    }

    ChildStream m_stream;
    const ChildEventHandler& m_handler;
    bool m_raw = false;
    std::string m_line;
};

int open_pidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Reads both pipes until the child has ended (its pidfd turns readable) and the pipes are drained,
// or, without pidfds, until both pipes are closed. A grandchild that keeps a pipe open therefore
// cannot hide the child's end where pidfds exist.
void pump_output(pid_t pid, int out_fd, int err_fd, bool raw_stdout, const ChildEventHandler& handler)
{
    UniqueFd pidfd(open_pidfd(pid));
    LineSplitter out_lines(ChildStream::Stdout, handler, raw_stdout);
    LineSplitter err_lines(ChildStream::Stderr, handler);
    bool out_open = true;
    bool err_open = true;
    bool child_ended = false;
    char buffer[16 * 1024];
    while (out_open || err_open) {
        pollfd fds[3];
        nfds_t count = 0;
        int out_index = -1, err_index = -1, pid_index = -1;
        if (out_open) {
            out_index = static_cast<int>(count);
            fds[count++] = pollfd{out_fd, POLLIN, 0};
        }
        if (err_open) {
            err_index = static_cast<int>(count);
            fds[count++] = pollfd{err_fd, POLLIN, 0};
        }
        if (pidfd.get() >= 0 && !child_ended) {
            pid_index = static_cast<int>(count);
            fds[count++] = pollfd{pidfd.get(), POLLIN, 0};
        }
        // Once the child has ended, what is left in the pipes is read without waiting.
        int ready = poll(fds, count, child_ended ? 0 : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            ChildEvent event;
            event.kind = ChildEvent::Kind::Error;
            event.text = "waiting for output: " + os_error_text(errno);
            handler(event);
            break;
        }
        if (ready == 0 && child_ended)
            break;
        auto drain = [&](int index, int fd, bool& open, LineSplitter& lines) {
            if (index < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR)))
                return;
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0)
                lines.feed(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || (errno != EINTR && errno != EAGAIN))
                open = false;
        };
        drain(out_index, out_fd, out_open, out_lines);
        drain(err_index, err_fd, err_open, err_lines);
        if (pid_index >= 0 && (fds[pid_index].revents & POLLIN)) {
            child_ended = true;
            fcntl(out_fd, F_SETFL, fcntl(out_fd, F_GETFL) | O_NONBLOCK);
            fcntl(err_fd, F_SETFL, fcntl(err_fd, F_GETFL) | O_NONBLOCK);
        }
    }
    out_lines.finish();
    err_lines.finish();
}

void watch_child(std::shared_ptr<ChildProcess::State> state, int out_fd, int err_fd, bool raw_stdout,
                 ChildEventHandler handler)
{
    pump_output(state->pid, out_fd, err_fd, raw_stdout, handler);
    ::close(out_fd);
    ::close(err_fd);

    // Wait for the end without reaping, then reap under the lock that `kill` takes.
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    int status = 0;
    {
        std::lock_guard lock(state->mutex);
        while (waitpid(state->pid, &status, 0) < 0 && errno == EINTR) {
        }
        state->reaped = true;
    }
    {
        std::lock_guard lock(g_live_mutex);
        live_children().erase(state);
    }
    ChildEvent event;
    event.kind = ChildEvent::Kind::Terminated;
    if (WIFEXITED(status))
        event.code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        event.signal = WTERMSIG(status);
    handler(event);

    auto& all = watchers();
    std::lock_guard lock(all.mutex);
    --all.running;
    all.done.notify_all();
}

} // namespace

pid_t ChildProcess::pid() const { return m_state->pid; }

Result<void> ChildProcess::kill()
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->reaped)
        return ok();
    if (::kill(-m_state->pid, SIGKILL) != 0 && errno != ESRCH)
        return fail(os_error_text(errno));
    return ok();
}

bool ChildProcess::has_ended() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->reaped;
}

Result<void> ChildProcess::send_input(std::string_view bytes)
{
    int fd = -1;
    {
        std::lock_guard lock(m_state->mutex);
        std::swap(fd, m_state->input_fd);
    }
    if (fd < 0)
        return fail("the child's input is closed");
    // A write to a pipe whose reader has gone raises SIGPIPE in the writing thread: blocked here,
    // and taken back if it came, so the write fails with EPIPE instead.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    std::string_view rest = bytes;
    int error = 0;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            error = errno;
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    if (error == EPIPE) {
        const timespec now{};
        while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(fd);
    if (error != 0)
        return fail(os_error_text(error));
    return ok();
}

std::vector<std::string> current_environment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

Result<std::shared_ptr<ChildProcess>> spawn_child(ChildCommand command, ChildEventHandler on_event)
{
    auto prepared = std::make_shared<Prepared>(prepare(std::move(command)));
    auto spawned = OSTREL_TRY(Launcher::instance().run([prepared] { return fork_and_exec(*prepared); }));

    auto state = std::make_shared<ChildProcess::State>();
    state->pid = spawned.pid;
    state->input_fd = spawned.in;
    {
        std::lock_guard lock(g_live_mutex);
        live_children().insert(state);
    }
    {
        std::lock_guard lock(watchers().mutex);
        ++watchers().running;
    }
    std::thread(watch_child, state, spawned.out, spawned.err, prepared->raw_stdout, std::move(on_event)).detach();
    return std::make_shared<ChildProcess>(state);
}

void kill_all_children(std::chrono::milliseconds wait)
{
    std::vector<std::shared_ptr<ChildProcess::State>> children;
    {
        std::lock_guard lock(g_live_mutex);
        children.assign(live_children().begin(), live_children().end());
    }
    for (auto& state : children)
        (void)ChildProcess(state).kill();

    auto& all = watchers();
    std::unique_lock lock(all.mutex);
    all.done.wait_for(lock, wait, [&all] { return all.running == 0; });
}

} // namespace ostrel::platform
