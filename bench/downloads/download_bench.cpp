// A model download from the fake hub (loopback TLS) beside curl and sha256sum of the same file.
//
//   build/bench/downloads/bench_downloads [--mib 1024]
//
// - download: `download_gguf` of a fresh file: MB/s, the process's CPU seconds (the fake hub serves
//   from this process, so its TLS and copying are in the figure), and the resident memory when 10 %
//   and 90 % of the file are in: the two must stay close, since no chunk is kept.
// - curl: `curl -o` of the same address (the same TLS and server), then `sha256sum` of its file:
//   the floor a download with a checksum can reach; CPU seconds of the two children.
// - seed: a part file that already holds the whole file is hashed again (the hub answers 416) and
//   accepted, beside `sha256sum` of the same file.
// The fake hub keeps the file in memory, so the resident figures include it; compare the two, not
// their size.

#include <sys/resource.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "downloads/model_download.hpp"
#include "fakes/fake_hub.hpp"
#include "hub/hub_clients.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "shell/event_sink.hpp"
#include "util/content_hash.hpp"

namespace {

using namespace ostrel;
using Clock = std::chrono::steady_clock;

std::uint64_t resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10);
    return 0;
}

double cpu_seconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class ResidentAtProgress final : public EventSink {
public:
    void deliver(const std::string&, const nlohmann::ordered_json& payload) override
    {
        if (payload["status"] != "downloading" || payload["total"].get<std::uint64_t>() == 0)
            return;
        const double share = double(payload["downloaded"].get<std::uint64_t>()) / double(payload["total"].get<std::uint64_t>());
        std::lock_guard lock(mutex);
        if (!at10 && share >= 0.10)
            at10 = resident_kib();
        if (!at90 && share >= 0.90)
            at90 = resident_kib();
    }
    std::mutex mutex;
    std::optional<std::uint64_t> at10, at90;
};

int run(int argc, char** argv)
{
    std::uint64_t mib = 1024;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--mib")
            mib = std::strtoull(argv[i + 1], nullptr, 10);
    const std::uint64_t bytes = mib << 20;
    const auto folder = std::filesystem::temp_directory_path() / ("ostrel-download-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    std::string content(bytes, '\0');
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i + 8 <= content.size(); i += 8) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        std::memcpy(content.data() + i, &state, 8);
    }
    const std::string oid = sha256_hex(content);

    fakes::FakeHub hub;
    const auto ca = folder / "ca.pem";
    hub.write_ca_file(ca.string());
    hub.add_file("bench/model", "main", "model.gguf", fakes::HubFile{std::move(content)});
    const std::string url = hub.origin() + "/bench/model/resolve/main/model.gguf";

    hub::HubSite site{hub.origin(), "127.0.0.1", ca.string()};
    auto client = hub::build_download_client(site);
    if (!client) {
        std::fprintf(stderr, "bench_downloads: %s\n", client.error().message().c_str());
        return 1;
    }
    AppPaths paths;
    paths.data_dir = folder;
    App app(std::make_unique<QueueMainLoop>(), paths, {}, folder);
    auto sink = std::make_shared<ResidentAtProgress>();
    app.add_event_sink(sink);
    const downloads::DownloadTarget target{url, folder / "Q.gguf.part", "bench", "Q"};

    const double cpu_before = cpu_seconds(RUSAGE_SELF);
    auto start = Clock::now();
    if (auto done = downloads::download_gguf(std::nullopt, target, oid, app, *client); !done) {
        std::fprintf(stderr, "bench_downloads: %s\n", done.error().message().c_str());
        return 1;
    }
    const double ours = seconds_since(start);
    const double ours_cpu = cpu_seconds(RUSAGE_SELF) - cpu_before;
    std::printf("download     %8.1f MB/s  cpu %6.2f s  resident at 10%% %llu KiB, at 90%% %llu KiB\n", bytes / 1e6 / ours, ours_cpu,
                static_cast<unsigned long long>(sink->at10.value_or(0)), static_cast<unsigned long long>(sink->at90.value_or(0)));

    const auto curl_file = folder / "curl.gguf";
    const double children_before = cpu_seconds(RUSAGE_CHILDREN);
    start = Clock::now();
    const std::string curl = "curl -s --cacert '" + ca.string() + "' -o '" + curl_file.string() + "' '" + url + "' && sha256sum '" +
                             curl_file.string() + "' > /dev/null";
    if (std::system(curl.c_str()) != 0) {
        std::fprintf(stderr, "bench_downloads: curl or sha256sum failed\n");
        return 1;
    }
    const double floor = seconds_since(start);
    std::printf("curl+sha256  %8.1f MB/s  cpu %6.2f s (children)\n", bytes / 1e6 / floor, cpu_seconds(RUSAGE_CHILDREN) - children_before);

    start = Clock::now();
    if (auto seeded = downloads::download_gguf(std::nullopt, target, oid, app, *client); !seeded) {
        std::fprintf(stderr, "bench_downloads: %s\n", seeded.error().message().c_str());
        return 1;
    }
    const double seed = seconds_since(start);
    start = Clock::now();
    const std::string sum = "sha256sum '" + target.part_path.string() + "' > /dev/null";
    if (std::system(sum.c_str()) != 0)
        return 1;
    const double sum_time = seconds_since(start);
    std::printf("resume seed  %8.1f MB/s   sha256sum %8.1f MB/s\n", bytes / 1e6 / seed, bytes / 1e6 / sum_time);

    std::filesystem::remove_all(folder);
    return 0;
}

} // namespace

int main(int argc, char** argv) { return run(argc, argv); }
