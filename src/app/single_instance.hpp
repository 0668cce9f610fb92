#pragma once

// One running instance per application data folder, over a Unix socket.
//
// Where: a folder that only this user may enter: "ostrel" in $XDG_RUNTIME_DIR or, when the session
// has no usable runtime folder, "ostrel-<uid>" in the temporary folder ($TMPDIR, else /tmp). The
// folder is made 0700; one that exists must be a real folder (not a link), owned by this user, with
// no access for group or others, or it is not used. In it, per application data folder (named by a
// hash of the folder's absolute path, so that instances on two data folders run side by side):
// "<key>.lock" and "<key>.sock".
//
// Claim: the process holding an exclusive flock on the lock file is the instance. It removes a
// socket left by a predecessor that died, binds and listens. The kernel drops the lock however the
// process ends, so a killed instance never blocks the next start. A process that finds the lock
// held connects, checks that the listener runs as this user (SO_PEERCRED), sends its launch and
// waits for the acknowledgement, then ends with status 0.
//
// Listener lifecycle: claimed (bound; connections wait in the backlog) -> listening (start(): a
// thread accepts one connection at a time, refuses peers of another user (SO_PEERCRED), reads one
// launch, hands it to the callback and acknowledges) -> stopped (stop() or destruction: thread
// joined, socket file removed, then the lock released, so a successor never loses its new socket).
//
// Restart: a program that replaces itself (an update's restart) hands its claim down instead of
// giving it up: hand_down_claim() stops listening and leaves the lock's descriptor open across the
// exec, and the restarted program adopts it (the descriptor's number travels in the environment as
// kInheritedLockVariable). A launch in between finds the lock held and waits for the new socket, as
// it waits for any instance that is still starting; without this it would take the free claim, and
// the restarted program would hand itself over to it and end.
//
// One launch on the wire, integers as 4-byte big-endian: "OSI1", the number of texts, then each
// text as its length and its bytes: the working folder first, then the command line (program path
// first). At most 1 MiB and 65,536 texts; anything else is dropped.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

// What a second launch hands over.
struct LaunchHandover {
    std::vector<std::string> arguments; // the command line, program path first
    std::filesystem::path working_dir;
};

class SingleInstance {
public:
    using OnLaunch = std::function<void(LaunchHandover)>;

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Starts accepting second launches; `on_launch` runs on the listener's thread, one launch at a
    // time. Call once.
    void start(OnLaunch on_launch);
    // Ends listening and gives the claim up. Idempotent.
    void stop();
    // Ends listening but keeps the claim for the program that is about to replace this process:
    // the socket is gone, the lock stays held by its descriptor (still close-on-exec). Returns that
    // descriptor, now the caller's (-1 when the claim was already given up), for exec_program.
    int hand_down_claim();

    const std::filesystem::path& socket_path() const { return m_socket_path; }

private:
    friend struct InstanceClaimer;
    SingleInstance(int lock_fd, int listen_fd, std::filesystem::path socket_path);
    void serve();

    int m_lock_fd = -1;
    int m_listen_fd = -1;
    int m_wake_fd = -1;
    std::filesystem::path m_socket_path;
    OnLaunch m_on_launch;
    std::thread m_thread;
};

struct InstanceClaim {
    // Set when this process is the instance; null when it handed its launch over or runs alone.
    std::unique_ptr<SingleInstance> instance;
    bool handed_over = false;
};

// The environment variable that names the lock's descriptor a restarted program inherits.
inline constexpr const char* kInheritedLockVariable = "OSTREL_INSTANCE_LOCK_FD";

// Claims the instance of `app_data_dir` or hands `launch` to the one that holds it.
// `inherited_lock` is a descriptor handed down by the program this one replaced (-1 for none):
// when it is the lock file of `app_data_dir`, the claim is this process's already and it only
// listens; any other descriptor is left alone.
// - This process is the instance: `instance` set.
// - Another instance took the launch: `handed_over` true.
// - No safe place for the socket (see above) or no socket: a warning is logged and the process runs
//   alone (neither set).
// Fails when another instance holds the claim but does not take the launch within 10 s.
Result<InstanceClaim> claim_single_instance(const std::filesystem::path& app_data_dir, const LaunchHandover& launch,
                                           int inherited_lock = -1);

// The program's use: claims the instance of the environment's data folder for a launch with
// `arguments` (program path first) in the current folder. Gives the instance to keep (null when
// the process runs alone). A launch handed to the running instance ENDS THE PROCESS with status 0;
// a running instance that does not take it ends it with status 1 and the reason on stderr. A lock
// handed down in the environment (kInheritedLockVariable) is taken and the variable removed.
std::unique_ptr<SingleInstance> claim_single_instance_or_exit(std::vector<std::string> arguments);

// The folder of the sockets, made or checked as described above (platform::private_temp_folder);
// an error says why it is unsafe.
Result<std::filesystem::path> single_instance_folder();

// The name shared by the lock and the socket of `app_data_dir`: "instance-" and 16 hex digits.
std::string single_instance_key(const std::filesystem::path& app_data_dir);

} // namespace ostrel
