// A deep-link download from the loopback web host (TLS) beside curl fetching the same address.
//
//   build/bench/deeplink/bench_deeplink [--mib 50]
//
// - download: `fetch_deeplink_import` of a body of the largest accepted size (by default): MB/s,
//   and the resident memory of this process when 10 % and 90 % of the body are on disk, sampled
//   by a watcher of the download folder: the two must stay close, since the body streams to the
//   file chunk by chunk and is never held whole.
// - curl: `curl -o` of the same address, with the host pinned to 127.0.0.1 and the same CA: the
//   floor a download over this TLS and server can reach, and the ratio of the two.
// The web host generates its body as it sends it, so it adds nothing resident.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "deeplink/import_fetch.hpp"
#include "fakes/fake_web_host.hpp"

namespace {

using namespace ostrel;
using Clock = std::chrono::steady_clock;

constexpr const char* kHost = "bench.example.test";

std::uint64_t resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10);
    return 0;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The bytes written so far under `root` (the one download's file).
std::uint64_t bytes_under(const std::filesystem::path& root)
{
    std::error_code error;
    std::uint64_t total = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error); !error && it != std::filesystem::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file(error))
            total += it->file_size(error);
    return total;
}

int run(int argc, char** argv)
{
    std::uint64_t mib = 50;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--mib")
            mib = std::strtoull(argv[i + 1], nullptr, 10);
    const std::uint64_t bytes = std::min<std::uint64_t>(mib << 20, deeplink::kMaxImportBytes);
    const auto folder = std::filesystem::temp_directory_path() / ("ostrel-deeplink-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    fakes::FakeWebHost web({kHost});
    const auto ca = folder / "ca.pem";
    web.write_ca_file(ca.string());
    fakes::WebReply reply = fakes::WebReply::file("", "application/pdf");
    reply.generated_size = bytes;
    web.script("/bench.pdf", {reply});
    const std::string url = web.origin(kHost) + "/bench.pdf";

    deeplink::FetchPolicy policy;
    policy.resolve = [](const std::string&, std::uint16_t) -> Result<std::vector<deeplink::IpAddress>> {
        return std::vector<deeplink::IpAddress>{deeplink::IpAddress::v4(127, 0, 0, 1)};
    };
    policy.is_blocked = [](const std::string&, const deeplink::IpAddress&) { return false; };
    policy.extra_ca_file = ca.string();
    policy.temp_root = folder / "downloads";

    std::atomic<bool> done{false};
    std::optional<std::uint64_t> at10, at90;
    std::thread watcher([&] {
        while (!done.load()) {
            const std::uint64_t written = bytes_under(policy.temp_root);
            if (!at10 && written >= bytes / 10)
                at10 = resident_kib();
            if (!at90 && written >= bytes * 9 / 10)
                at90 = resident_kib();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    auto start = Clock::now();
    auto fetched = deeplink::fetch_deeplink_import(url, policy);
    const double ours = seconds_since(start);
    done.store(true);
    watcher.join();
    if (!fetched) {
        std::fprintf(stderr, "bench_deeplink: %s (%s)\n", fetched.error().message.c_str(), fetched.error().cause.c_str());
        return 1;
    }
    std::printf("download  %8.1f MB/s  resident at 10%% %llu KiB, at 90%% %llu KiB\n", bytes / 1e6 / ours,
                static_cast<unsigned long long>(at10.value_or(0)), static_cast<unsigned long long>(at90.value_or(0)));

    const auto curl_file = folder / "curl.pdf";
    start = Clock::now();
    const std::string curl = "curl -s --resolve '" + std::string(kHost) + ":" + std::to_string(web.port()) + ":127.0.0.1' --cacert '" +
                             ca.string() + "' -o '" + curl_file.string() + "' '" + url + "'";
    if (std::system(curl.c_str()) != 0) {
        std::fprintf(stderr, "bench_deeplink: curl failed\n");
        return 1;
    }
    const double floor = seconds_since(start);
    std::printf("curl      %8.1f MB/s  ratio ours/curl %.2f\n", bytes / 1e6 / floor, floor / ours);

    std::filesystem::remove_all(folder);
    return 0;
}

} // namespace

int main(int argc, char** argv) { return run(argc, argv); }
