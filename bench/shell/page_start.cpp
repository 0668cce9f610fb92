#include "shell/page_start.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "filesystem/workspace_fixture.hpp"

namespace ostrel::bench {

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// A connection to the program kept alive between calls, as the page's are.
void keep_alive(httplib::Client& client)
{
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_read_timeout(600, 0);
}

} // namespace

std::size_t index_calls_in_flight()
{
    if (const char* text = std::getenv("OSTREL_BENCH_IN_FLIGHT"); text && std::atol(text) > 0)
        return static_cast<std::size_t>(std::atol(text));
    return 16;
}

std::size_t bench_notes()
{
    if (const char* text = std::getenv("OSTREL_BENCH_NOTES"); text && std::atol(text) > 0)
        return static_cast<std::size_t>(std::atol(text));
    return 1000;
}

std::string root_settings(const std::filesystem::path& root, bool indexing)
{
    return "workspaces:\n  roots:\n    - path: " + nlohmann::json(root.string()).dump() + "\n      indexing: " +
           (indexing ? "true" : "false") + "\n";
}

std::string page_start_settings(std::size_t notes) { return root_settings(generated_workspace(notes), false); }

PageStart run_page_start(const ServedOstrel& program, std::size_t notes)
{
    return run_page_start(program, generated_workspace(notes), false);
}

PageStart run_page_start(const ServedOstrel& program, const std::filesystem::path& root_path, bool mint)
{
    PageStart result;
    const auto root = root_path.string();
    httplib::Client client("127.0.0.1", program.target().port);
    keep_alive(client);

    const double cpu_before = process_cpu_ms(program.pid());
    auto start = Clock::now();
    std::string refusal;
    auto sync = call(client, program.target(), "sync_document_index", nlohmann::json::object(), &refusal);
    result.sync_ms = since(start);
    if (!sync.is_object()) {
        std::fprintf(stderr, "sync_document_index: %s\n", refusal.c_str());
        return result;
    }

    // As the page does: a few calls in flight, each on a kept-alive connection of its own, taken
    // in order; a file the page cannot index (a plain-text note without an id) is skipped.
    const auto new_files = sync.value("newFiles", nlohmann::json::array());
    std::atomic<std::size_t> next = 0;
    std::atomic<std::size_t> indexed_files = 0;
    std::atomic<std::size_t> skipped_files = 0;
    start = Clock::now();
    std::vector<std::thread> callers;
    for (std::size_t caller = 0; caller < index_calls_in_flight(); ++caller) {
        callers.emplace_back([&] {
            httplib::Client own("127.0.0.1", program.target().port);
            keep_alive(own);
            for (std::size_t i = next++; i < new_files.size(); i = next++) {
                auto indexed = call(own, program.target(), "index_file", {{"filePath", new_files[i]}, {"mintIfMissing", mint}});
                ++(indexed.is_discarded() ? skipped_files : indexed_files);
            }
        });
    }
    for (auto& caller : callers)
        caller.join();
    result.index_ms = since(start);
    result.new_files = indexed_files;
    result.skipped = skipped_files;
    result.server_cpu_ms = process_cpu_ms(program.pid()) - cpu_before;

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

void for_each_note(const std::filesystem::path& root, const std::function<void(const std::filesystem::path&)>& visit)
{
    namespace fs = std::filesystem;
    for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry) {
        const auto name = entry->path().filename().string();
        if (entry->is_directory() && (name == "node_modules" || name.starts_with("."))) {
            entry.disable_recursion_pending();
            continue;
        }
        if (entry->is_regular_file() && entry->path().extension() == ".md")
            visit(entry->path());
    }
}

std::string read_note(const std::filesystem::path& path)
{
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

WorkspaceWithoutIds::WorkspaceWithoutIds(std::size_t notes)
{
    namespace fs = std::filesystem;
    static int copies = 0;
    // Beside the generated workspaces rather than in the system's temporary folder, whose files
    // the program never chunks.
    m_root = workspace_cache_folder() /
             ("copy-without-ids-" + std::to_string(::getpid()) + "-" + std::to_string(copies++));
    fs::remove_all(m_root);
    const fs::path source = generated_workspace(notes);
    fs::copy(source, m_root, fs::copy_options::recursive);
    for_each_note(m_root, [](const fs::path& note) {
        std::string body = read_note(note);
        // The generated notes begin "---\nid: doc_...\n".
        if (body.starts_with("---\nid: ")) {
            const auto line_end = body.find('\n', 4);
            body.erase(4, line_end - 3);
        }
        std::ofstream(note, std::ios::binary | std::ios::trunc) << body;
    });
}

WorkspaceWithoutIds::~WorkspaceWithoutIds()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

} // namespace ostrel::bench
