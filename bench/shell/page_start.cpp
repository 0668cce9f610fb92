#include "shell/page_start.hpp"

#include <chrono>
#include <cstdlib>

#include "filesystem/workspace_fixture.hpp"

namespace ostrel::bench {

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

} // namespace

std::size_t bench_notes()
{
    if (const char* text = std::getenv("OSTREL_BENCH_NOTES"); text && std::atol(text) > 0)
        return static_cast<std::size_t>(std::atol(text));
    return 1000;
}

std::string page_start_settings(std::size_t notes)
{
    return "workspaces:\n  roots:\n    - path: " + nlohmann::json(generated_workspace(notes).string()).dump() +
           "\n      indexing: false\n";
}

PageStart run_page_start(const ServedOstrel& program, std::size_t notes)
{
    PageStart result;
    const auto root = generated_workspace(notes).string();
    httplib::Client client("127.0.0.1", program.target().port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_read_timeout(600, 0);

    auto start = Clock::now();
    auto sync = call(client, program.target(), "sync_document_index");
    result.sync_ms = since(start);
    if (!sync.is_object())
        return result;

    start = Clock::now();
    for (const auto& path : sync.value("newFiles", nlohmann::json::array())) {
        auto indexed = call(client, program.target(), "index_file", {{"filePath", path}, {"mintIfMissing", false}});
        if (indexed.is_discarded())
            return result;
        ++result.new_files;
    }
    result.index_ms = since(start);

    start = Clock::now();
    auto listed = call(client, program.target(), "list_indexed_documents");
    auto scanned = call(client, program.target(), "scan_files_for_root", {{"rootPath", root}});
    result.rest_ms = since(start);
    result.ok = listed.is_array() && !scanned.is_discarded();
    return result;
}

} // namespace ostrel::bench
