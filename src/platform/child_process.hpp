#pragma once

// Child processes of ours (the local model servers). A child is started by fork and exec on one
// long-lived launcher thread of this layer, because the death signal set below fires when the
// thread that forked ends, not the process: a pool task that forked and then finished would kill
// its child with it.
//
// Every child:
// - runs in a process group of its own, so that a kill reaches whatever it starts as well;
// - gets SIGKILL as its death signal, and checks before exec that its parent is still the
//   process that forked it (the parent may have died between fork and the prctl call);
// - has standard input on /dev/null, and inherits no descriptor of ours besides its output pipes;
// - runs with the default signal dispositions and an empty signal mask.
//
// Lifecycle of one child: spawned -> running (output lines reported as they come) -> ended (one
// Terminated event, after the last output line). A reader thread of this layer reports the events
// and reaps the child; `kill` is safe at any time, also after the end (the pid is never signalled
// once reaped, so a recycled pid is never hit).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "util/result.hpp"

namespace ostrel::platform {

struct ChildCommand {
    std::filesystem::path program;          // the executable itself; no PATH search
    std::vector<std::string> arguments;     // after the program name
    std::vector<std::string> environment;   // the child's whole environment, "NAME=value" entries
    // The child's address-space limit (RLIMIT_AS, soft and hard), set before exec; with it the
    // child also writes no core file. None: the limits of this process.
    std::optional<std::uint64_t> address_space_limit;
    // Standard output reported as it is read, in pieces of any size, instead of split into lines
    // (for a child that answers in bytes).
    bool raw_stdout = false;
    // Standard input on a pipe that `send_input` writes once, instead of /dev/null.
    bool input_pipe = false;
};

enum class ChildStream : std::uint8_t { Stdout, Stderr };

struct ChildEvent {
    enum class Kind : std::uint8_t { Output, Error, Terminated };
    Kind kind = Kind::Output;
    ChildStream stream = ChildStream::Stdout; // Output only
    std::string text;                         // Output: the line's bytes without "\n" (raw: the piece read); Error: what failed
    std::optional<int> code;                  // Terminated: the exit status of a normal end
    std::optional<int> signal;                // Terminated: the signal that ended the child
};

// Called on the child's reader thread, one event at a time, in order.
using ChildEventHandler = std::function<void(const ChildEvent&)>;

class ChildProcess {
public:
    struct State;
    explicit ChildProcess(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    pid_t pid() const;
    // Sends SIGKILL to the child's process group and returns without waiting for the end. A child
    // that has ended already is left alone (success). Fails with the system's text otherwise.
    Result<void> kill();
    // True once the child has been reaped (its Terminated event follows or has been sent).
    bool has_ended() const;
    // Writes `bytes` to the child's standard input and closes it (a child started with an input
    // pipe; once). Fails with the system's text, also when the child has closed its end (no
    // SIGPIPE reaches this process).
    Result<void> send_input(std::string_view bytes);

private:
    std::shared_ptr<State> m_state;
};

// This process's environment as "NAME=value" entries, in its order.
std::vector<std::string> current_environment();

// Starts `command`. Fails with the system's text when the pipes, the fork or the exec fail (the
// exec's own error is reported back through a pipe: "No such file or directory (os error 2)");
// nothing is left running then. `on_event` receives the child's output lines and its end.
Result<std::shared_ptr<ChildProcess>> spawn_child(ChildCommand command, ChildEventHandler on_event);

// Kills the process group of every child that has not ended, then waits up to `wait` until every
// child's last event has been handled. Called when the program exits.
void kill_all_children(std::chrono::milliseconds wait = std::chrono::seconds(5));

} // namespace ostrel::platform
