// Peak memory of parse_document_content given a document of 250 MB as its one argument (a JSON
// body of 250 MB: headings, paragraphs and list items, with escapes and characters of two bytes),
// beside its floor, the body itself; the answer, of some 830 MB, is written while it is sent.
//
// ParseDocumentContent/Invoke: `ostrel invoke parse_document_content -` with the body on standard
// input. ParseDocumentContent/Bridge: the body POSTed to `ostrel serve` from this process, the
// answer read and dropped as it arrives. Counters: body_mib (the floor), peak_mib (the program's
// largest resident size), rest_mib (the program answering a small command, or at rest before the
// call) and times_body (peak_mib / body_mib; the goal is at most 2).
//
// OSTREL_BENCH_PROGRAM names another build of the program to run in place of this tree's.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "shell/served_program.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr std::size_t kBodyBytes = 250'000'000;

// {"content": "..."} of about kBodyBytes, written at `path` without holding it.
void write_document_body(const fs::path& path)
{
    const std::string lines = "# A heading\\n\\nA paragraph of plain words, with \\u00e9 and \\\"quotes\\\" in it.\\n"
                              "- an item of a list\\n\\n";
    std::ofstream out(path, std::ios::binary);
    out << "{\"content\":\"";
    for (std::size_t written = 0; written < kBodyBytes; written += lines.size())
        out << lines;
    out << "\"}";
}

struct DocumentBody {
    fs::path home;
    fs::path body;
    double body_mib = 0;

    DocumentBody()
        : home(fs::temp_directory_path() / ("ostrel-document-body-bench-" + std::to_string(::getpid()))), body(home / "body.json")
    {
        fs::remove_all(home);
        fs::create_directories(home / "data");
        write_document_body(body);
        body_mib = static_cast<double>(fs::file_size(body)) / kMiB;
    }
    ~DocumentBody()
    {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
};

void report(benchmark::State& state, double body_mib, double peak_mib, double rest_mib)
{
    state.counters["body_mib"] = body_mib;
    state.counters["peak_mib"] = peak_mib;
    state.counters["rest_mib"] = rest_mib;
    state.counters["times_body"] = peak_mib / body_mib;
}

void BM_ByInvoke(benchmark::State& state)
{
    DocumentBody document;
    const fs::path empty = document.home / "empty.json";
    std::ofstream(empty) << "{}";
    double peak = 0;
    double rest = 0;
    for (auto _ : state) {
        peak = invoke_peak_mib(document.home, "parse_document_content", document.body);
        rest = invoke_peak_mib(document.home, "get_distribution_channel", empty);
        if (peak == 0 || rest == 0) {
            state.SkipWithError("the command was not answered");
            return;
        }
    }
    report(state, document.body_mib, peak, rest);
}

void BM_ByBridge(benchmark::State& state)
{
    DocumentBody document;
    std::string body;
    {
        std::ifstream in(document.body, std::ios::binary);
        body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    double peak = 0;
    double rest = 0;
    for (auto _ : state) {
        ServedOstrel program; // a program of its own each time: its peak is this call's
        if (!program.started()) {
            state.SkipWithError("the program did not start");
            return;
        }
        rest = process_memory_mib(program.pid(), "VmHWM");
        httplib::Client client("127.0.0.1", program.target().port);
        client.set_read_timeout(std::chrono::minutes(5));
        client.set_write_timeout(std::chrono::minutes(5));
        httplib::Request request;
        request.method = "POST";
        request.path = "/ipc/parse_document_content";
        request.headers = {{"x-ostrel-token", program.target().token}, {"Content-Type", "application/json"}};
        request.body = body;
        std::size_t answer_bytes = 0;
        request.content_receiver = [&answer_bytes](const char*, std::size_t length, std::uint64_t, std::uint64_t) {
            answer_bytes += length;
            return true;
        };
        const auto answer = client.send(request);
        if (!answer || answer->status != 200 || answer_bytes == 0) {
            state.SkipWithError("the call was not answered");
            return;
        }
        peak = process_memory_mib(program.pid(), "VmHWM");
    }
    report(state, document.body_mib, peak, rest);
}

BENCHMARK(BM_ByInvoke)->Name("ParseDocumentContent/Invoke")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ByBridge)->Name("ParseDocumentContent/Bridge")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ostrel::bench
