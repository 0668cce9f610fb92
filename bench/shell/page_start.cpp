#include "shell/page_start.hpp"

#include <chrono>
#include <cstdio>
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
    std::string refusal;
    auto sync = call(client, program.target(), "sync_document_index", nlohmann::json::object(), &refusal);
    result.sync_ms = since(start);
    if (!sync.is_object()) {
        std::fprintf(stderr, "sync_document_index: %s\n", refusal.c_str());
        return result;
    }

    // A file the page cannot index (a plain-text note without an id) is skipped, as the page does.
    start = Clock::now();
    for (const auto& path : sync.value("newFiles", nlohmann::json::array())) {
        auto indexed = call(client, program.target(), "index_file", {{"filePath", path}, {"mintIfMissing", false}});
        ++(indexed.is_discarded() ? result.skipped : result.new_files);
    }
    result.index_ms = since(start);

    start = Clock::now();
    auto listed = call(client, program.target(), "list_indexed_documents", nlohmann::json::object(), &refusal);
    if (!listed.is_array())
        std::fprintf(stderr, "list_indexed_documents: %s\n", refusal.c_str());
    auto scanned = call(client, program.target(), "scan_files_for_root", {{"rootPath", root}}, &refusal);
    if (scanned.is_discarded())
        std::fprintf(stderr, "scan_files_for_root: %s\n", refusal.c_str());
    result.rest_ms = since(start);
    result.ok = listed.is_array() && !scanned.is_discarded() && result.new_files > 0;
    return result;
}

} // namespace ostrel::bench
