// Sidecars through the real process layer: the build's llama-server on the tiny model (health,
// the per-launch key, the environment it gets), a broken model file, and /bin/sh standing in for
// a server that dies at start (the output ring, the classification, an exec failure).

#include "engine/sidecar.hpp"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/job_object.hpp"
#include "engine_fixture.hpp"
#include "platform/process_table.hpp"
#include "support/child_process.hpp"
#include "support/log_capture.hpp"

namespace ostrel::engine {
namespace {

using ostrel::testing::EngineTest;

// Starts sidecars through spawn_sidecar and judges them by what can be observed from outside: HTTP
// replies, the log, the returned error and the /proc entries of the child. The first test runs the
// real server and relies on the helpers below to build its arguments, probe it with different keys
// and read its environment. The tests of failing starts swap the executable with use_program or
// hand over a broken model, then compare the exact error. The last test needs a separate parent
// process, because it ends that parent with SIGKILL and the test program could not survive doing
// this to itself.
std::vector<std::string> server_args(const std::filesystem::path& model)
{
    return {"-m", model.string(), "--embeddings", "-c", "512", "--device", "none", "--parallel", "1"};
}

// Gives the HTTP status of /props, or 0 when no reply came, in which case the expectation here has
// already failed. Without a key no Authorization header is sent at all, which is a different case
// from sending a wrong one.
long status_of(const SidecarEndpoint& endpoint, std::optional<std::string> key)
{
    HttpRequest request;
    request.url = endpoint.base_url + "/props";
    if (key)
        request.headers.push_back({"Authorization", "Bearer " + *key, true});
    request.timeout = std::chrono::seconds(10);
    auto reply = send_http(request);
    EXPECT_TRUE(reply) << (reply ? "" : reply.error().message());
    return reply ? reply->status : 0;
}

// Linux lists the environment a process was started with as NAME=value entries, each ended by a
// NUL, so "A=1\0B=2\0" gives {"A=1", "B=2"}. A file that cannot be read gives an empty list. A
// check for the absence of an entry would pass on that, so callers also need a check that some
// entry is present.
std::vector<std::string> environment_of(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::vector<std::string> entries;
    std::string entry;
    for (char c : bytes.str()) {
        if (c == '\0') {
            entries.push_back(entry);
            entry.clear();
        } else {
            entry.push_back(c);
        }
    }
    return entries;
}

// Sets a variable of the test's own environment for the scope.
class ScopedEnv {
public:
    // The final 1 makes setenv replace a value that is already there.
    ScopedEnv(const char* name, const char* value) : m_name(name) { setenv(name, value, 1); }
    // Leaves the variable unset, whatever it held before the scope.
    ~ScopedEnv() { unsetenv(m_name); }

private:
    // Only the pointer is kept, so the name must outlive this object; the string literals used
    // here do.
    const char* m_name;
};

TEST_F(EngineTest, AServerStartsHealthyAndAcceptsOnlyItsOwnKey)
{
    auto model = ostrel::testing::install_tiny_model(models_dir());
    // Inherited settings of llama-server must change nothing: neither a second accepted key nor
    // an inherited key of ours.
    ScopedEnv planted_key("LLAMA_ARG_API_KEY", "planted-key");
    ScopedEnv planted_host("LLAMA_ARG_HOST", "0.0.0.0");
    // This name lacks the LLAMA_ARG_ prefix, so dropping variables by prefix alone would let it
    // through beside the new key.
    ScopedEnv inherited_key("LLAMA_API_KEY", "inherited-key");
    ostrel::testing::LogCapture log;

    auto first = spawn_sidecar(app(), "embed-engine", server_args(model), 2.0F);
    ASSERT_TRUE(first) << first.error().message;
    // Both servers run at the same time, so their ports must differ and the key of one can be
    // tried on the other.
    auto second = spawn_sidecar(app(), "embed-engine", server_args(model), std::nullopt);
    ASSERT_TRUE(second) << second.error().message;

    const auto& process = **first;
    // The pattern is two version 4 UUIDs in lowercase hex without hyphens, 64 digits in all. Each
    // has 12 digits, the version digit 4, 3 digits, a variant digit from 8 to b and 15 more. The
    // 27 in the middle is the last 15 of the first UUID plus the first 12 of the second.
    EXPECT_TRUE(std::regex_match(process.api_key, std::regex("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{27}4[0-9a-f]{3}[89ab][0-9a-f]{15}")))
        << process.api_key;
    EXPECT_NE(process.api_key, (*second)->api_key);
    EXPECT_NE(process.port, (*second)->port);

    auto endpoint = sidecar_endpoint(process);
    EXPECT_EQ(endpoint.base_url, "http://127.0.0.1:" + std::to_string(process.port));
    EXPECT_EQ(status_of(endpoint, process.api_key), 200);
    EXPECT_EQ(status_of(endpoint, std::nullopt), 401);
    EXPECT_EQ(status_of(endpoint, "planted-key"), 401);
    EXPECT_EQ(status_of(endpoint, "inherited-key"), 401);
    // A key is good for one launch only: even the key of a server running right now is refused by
    // its neighbour.
    EXPECT_EQ(status_of(endpoint, (*second)->api_key), 401);

    auto environment = environment_of(process.child->pid());
    // Exactly one entry must match. This also proves that the environment was really read, without
    // which the loop below would pass on an empty list.
    EXPECT_EQ(std::count(environment.begin(), environment.end(), "LLAMA_API_KEY=" + process.api_key), 1);
    for (const auto& entry : environment)
        EXPECT_FALSE(entry.starts_with("LLAMA_ARG_") || entry == "LLAMA_API_KEY=inherited-key") << entry;

    // The command line is logged with the port; the key appears in no log line and no argument.
    EXPECT_TRUE(log.contains("[embed-engine] spawning sidecar on port " + std::to_string(process.port) + ": -m "));
    EXPECT_TRUE(log.contains("[embed-engine] sidecar healthy on port " + std::to_string(process.port)));
    for (const auto& line : log.lines())
        EXPECT_EQ(line.find(process.api_key), std::string::npos) << line;
    // Other local users can normally read a process's command line on Linux, so a key passed as an
    // argument would be visible to them. The arguments are separated by NULs, which
    // std::string::find searches across.
    std::ifstream cmdline("/proc/" + std::to_string(process.child->pid()) + "/cmdline");
    std::stringstream args;
    args << cmdline.rdbuf();
    EXPECT_EQ(args.str().find(process.api_key), std::string::npos);

    // Copied before the moves: `process` refers into the object that `first` hands to
    // kill_sidecar, so the checks after the kill may use only these copies.
    auto exited = process.exited;
    pid_t pid = process.child->pid();
    kill_sidecar(std::move(*first), "embed-engine");
    kill_sidecar(std::move(*second), "embed-engine");
    // Polled, because the flag may turn true a moment after kill_sidecar returns. The pid is then
    // looked up just once, so the process must be gone from the table by the time the flag is set.
    EXPECT_TRUE(eventually([&] { return exited->load(); }));
    EXPECT_FALSE(platform::read_process(pid));
    EXPECT_TRUE(log.contains("[embed-engine] killed sidecar pid " + std::to_string(pid)));
    // The end removed the pid's record.
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(data_dir() / "sidecars" / std::to_string(pid)); }));
}

TEST_F(EngineTest, ABrokenModelFileEndsTheStartNamingOnlyTheFile)
{
    auto broken = home().write("Private Folder/models/broken.gguf", "this is not a GGUF file at all");
    auto started = spawn_sidecar(app(), "embed-engine", server_args(broken), 2.0F);
    ASSERT_FALSE(started);
    // Output that fits no known kind of failure leaves `failure` empty, and the message then
    // quotes the last output instead of giving advice.
    EXPECT_EQ(started.error().failure, std::nullopt);
    EXPECT_TRUE(started.error().message.starts_with("sidecar exited before becoming healthy: last output: "))
        << started.error().message;
    // The two searches belong together: the file name has to survive in the quoted output while
    // the folder above it does not. The space in the folder's name also covers a path that cannot
    // be cut at the first blank.
    EXPECT_NE(started.error().message.find("broken.gguf"), std::string::npos) << started.error().message;
    EXPECT_EQ(started.error().message.find("Private Folder"), std::string::npos) << started.error().message;
}

TEST_F(EngineTest, AServerThatDiesAtStartKeepsItsLastTwelveLines)
{
    use_program("/bin/sh");
    // sh -c <script> --host 127.0.0.1 --port N: the script ignores what follows it.
    auto started = spawn_sidecar(app(), "embed-engine",
                                 {"-c", "for i in $(seq 1 20); do echo line$i; echo '   '; done; exit 1"}, std::nullopt);
    ASSERT_FALSE(started);
    // The script prints 40 lines, every second one blank. Twelve numbered lines survive, so blank
    // lines take no place in the ring; if they did, only line15 to line20 would be left.
    EXPECT_EQ(started.error().message,
              "sidecar exited before becoming healthy: last output: line9 | line10 | line11 | line12 | line13 | line14 "
              "| line15 | line16 | line17 | line18 | line19 | line20");

    // With no output to quote, the message ends without the "last output" part.
    auto silent = spawn_sidecar(app(), "embed-engine", {"-c", "exit 3"}, std::nullopt);
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error().message, "sidecar exited before becoming healthy");
}

TEST_F(EngineTest, AClassifiedDeathAtStartGivesTheUsersMessage)
{
    use_program("/bin/sh");
    ostrel::testing::LogCapture log;
    // The line goes to stderr, so that stream must be captured too. The 6.3 passed here returns in
    // the message as "about 6.3 GB needed".
    auto started = spawn_sidecar(app(), "embed-engine",
                                 {"-c", "echo 'llama_model_load: failed to allocate buffer of size 9' >&2; exit 1"}, 6.3F);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().failure, SidecarFailureKind::OutOfMemory);
    EXPECT_EQ(started.error().message,
              "Not enough memory to load this model (about 6.3 GB needed). Close other apps, pick a smaller model, or "
              "lower the context window in Settings → AI.");
    // The server's own words go to the log only; the message for the user does not quote them.
    EXPECT_TRUE(log.contains("[embed-engine] sidecar cannot load (OutOfMemory); last output: llama_model_load: failed to "
                             "allocate buffer of size 9"));
}

TEST_F(EngineTest, AProgramThatCannotBeExecutedIsASpawnFailure)
{
    // The directory does not exist, so executing the program fails with ENOENT, which is error 2.
    // The error must come back as a failed spawn and not as a sidecar that exited early.
    use_program(home() / "missing" / "llama-server");
    auto started = spawn_sidecar(app(), "embed-engine", {}, std::nullopt);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message, "failed to spawn llama-server: No such file or directory (os error 2)");
}

TEST(SidecarEnvironment, DropsInheritedServerSettingsAndAddsTheKey)
{
    // Variables are dropped by the prefix LLAMA_ARG_ at the very start of the entry, or by the
    // exact name LLAMA_API_KEY. XLLAMA_ARG_X and LLAMA_API_KEYS come close to these rules and must
    // stay. What is kept holds its order, and the new key goes last.
    auto environment = sidecar_environment({"PATH=/bin", "LLAMA_ARG_API_KEY_FILE=/tmp/keys", "LLAMA_API_KEY=old",
                                            "LLAMA_API_KEYS=kept", "XLLAMA_ARG_X=kept", "LLAMA_ARG_SSL_KEY_FILE=/k"},
                                           "abc");
    EXPECT_EQ(environment,
              (std::vector<std::string>{"PATH=/bin", "LLAMA_API_KEYS=kept", "XLLAMA_ARG_X=kept", "LLAMA_API_KEY=abc"}));
}

} // namespace
} // namespace ostrel::engine

namespace ostrel::engine {
namespace {

TEST_F(EngineTest, ASidecarDiesWithItsKilledParent)
{
    auto model = ostrel::testing::install_tiny_model(models_dir());
    ostrel::testing::BackgroundProcess parent({ostrel::testing::sidecar_parent_binary().string(), data_dir().string(),
                                               ostrel::testing::llama_server_binary().string(), model.string()});
    // The parent announces its sidecar's pid on its output; the wait is long enough to include
    // loading the model.
    auto line = parent.wait_for_output("sidecar pid ", std::chrono::seconds(60));
    ASSERT_TRUE(line) << parent.stderr_text();
    // In "sidecar pid 4321" the search finds "pid " at 8, and adding 4 leaves the text starting at
    // the digits.
    pid_t pid = std::atoi(line->substr(line->find("pid ") + 4).c_str());
    // Without this check the wait below would also pass for a server that was never running.
    ASSERT_TRUE(platform::read_process(pid));

    // SIGKILL cannot be caught, so the parent runs no cleanup of its own; the server's end must
    // come about without any help from the parent's code.
    parent.stop(SIGKILL);
    EXPECT_TRUE(eventually([&] { return !platform::read_process(pid); })) << "the server outlived its parent";
}

} // namespace
} // namespace ostrel::engine
