#include "shell/served_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace ostrel::bench {

namespace fs = std::filesystem;

namespace {

// This build's program, or the one OSTREL_BENCH_PROGRAM names.
std::string program_to_run(const std::string& given)
{
    const char* other = std::getenv("OSTREL_BENCH_PROGRAM");
    return other && *other ? other : !given.empty() ? given : OSTREL_PROGRAM;
}

} // namespace

ServedOstrel::ServedOstrel(ServeOptions options) : m_stop_signal(options.stop_signal)
{
    static int instances = 0;
    m_home = fs::temp_directory_path() /
             ("ostrel-shell-bench-" + std::to_string(::getpid()) + "-" + std::to_string(instances++));
    fs::remove_all(m_home);
    fs::create_directories(m_home / "data");
    if (!options.settings.empty())
        std::ofstream(m_home / "data" / "settings.yaml") << options.settings;
    int out[2];
    if (::pipe(out) != 0)
        return;
    const std::string program = program_to_run(options.program);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::setenv("OSTREL_DATA_DIR", (m_home / "data").c_str(), 1);
        ::setenv("OSTREL_CONFIG_DIR", (m_home / "config").c_str(), 1);
        ::setenv("OSTREL_LOG", "error", 1);
        for (const auto& [name, value] : options.environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        if (options.open_file_limit > 0) {
            const std::string limit = "--nofile=" + std::to_string(options.open_file_limit) + ":" +
                                      std::to_string(options.open_file_limit);
            ::execlp("prlimit", "prlimit", limit.c_str(), "--", program.c_str(), "serve", "--port", "0",
                     static_cast<char*>(nullptr));
        } else {
            ::execl(program.c_str(), program.c_str(), "serve", "--port", "0", static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    const auto port_at = line.find(':', 7);
    const auto code_at = line.find("code=");
    if (port_at == std::string::npos || code_at == std::string::npos)
        return;
    const int port = std::atoi(line.c_str() + port_at + 1);
    // The printed one-time code opens the session whose token the calls carry.
    httplib::Client client("127.0.0.1", port);
    auto session = client.Post("/session", nlohmann::json{{"code", line.substr(code_at + 5)}}.dump(), "application/json");
    if (!session || session->status != 200)
        return;
    m_target.port = port;
    m_target.token = nlohmann::json::parse(session->body).value("token", "");
}

ServedOstrel::~ServedOstrel()
{
    if (m_pid > 0) {
        ::kill(m_pid, m_stop_signal);
        ::waitpid(m_pid, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(m_home, ignored);
}

nlohmann::json call(httplib::Client& client, const Target& target, const std::string& command, const nlohmann::json& args,
                    std::string* refusal)
{
    // As a browser asks: the bridge must not compress what it answers on the loopback.
    auto answer = client.Post("/ipc/" + command, {{"x-ostrel-token", target.token}, {"Accept-Encoding", "gzip, deflate, br"}},
                              args.dump(), "application/json");
    if (!answer || answer->status != 200) {
        if (refusal)
            *refusal = answer ? std::to_string(answer->status) + " " + answer->body : httplib::to_string(answer.error());
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    auto parsed = nlohmann::json::parse(answer->body, nullptr, false);
    if (parsed.is_discarded() && refusal)
        *refusal = "not JSON: " + answer->body;
    return parsed;
}

FloorServer::FloorServer(std::string answer) : m_answer(std::move(answer))
{
    m_server.Post("/ipc/file_exists", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("true", "application/json");
    });
    m_server.Post("/ipc/answer", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(m_answer, "application/json");
    });
    m_server.set_tcp_nodelay(true);
    m_target.port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FloorServer::~FloorServer()
{
    m_server.stop();
    m_thread.join();
}

double invoke_peak_mib(const fs::path& home, const std::string& command, const fs::path& input)
{
    const std::string program = program_to_run("");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(in, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::setenv("OSTREL_DATA_DIR", (home / "data").c_str(), 1);
        ::setenv("OSTREL_CONFIG_DIR", (home / "config").c_str(), 1);
        ::setenv("OSTREL_LOG", "error", 1);
        ::execl(program.c_str(), program.c_str(), "invoke", command.c_str(), "-", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 0; // a refusal's peak says nothing of the command's
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

double process_memory_mib(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            std::istringstream value(line.substr(field.size() + 1));
            double kib = 0;
            value >> kib;
            return kib / 1024.0;
        }
    }
    return 0;
}

double process_cpu_ms(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's name (which may hold spaces) in its parentheses: utime and
    // stime are the 12th and 13th of them.
    const auto after_name = text.rfind(')');
    if (after_name == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(after_name + 2));
    std::string field;
    double ticks = 0;
    for (int index = 1; index <= 13 && fields >> field; ++index)
        if (index >= 12)
            ticks += std::atof(field.c_str());
    return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

} // namespace ostrel::bench
