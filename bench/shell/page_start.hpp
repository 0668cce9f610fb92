#pragma once

// The page's first start on a workspace, scripted as the page runs it: sync_document_index, then
// index_file for every new note (as many calls in flight as the page keeps, each on a kept-alive
// connection of its own), list_indexed_documents and scan_files_for_root. The workspace is the
// generated one of bench/filesystem (notes with front matter and ids, in folders of 50, beside
// ignored folders), or a copy of it whose notes carry no id yet.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "shell/served_program.hpp"

namespace ostrel::bench {

// OSTREL_BENCH_NOTES, else 1000: the size of the generated workspace.
std::size_t bench_notes();

// The page's INDEX_CALLS_IN_FLIGHT (web/src/stores/documentsStore.ts), or OSTREL_BENCH_IN_FLIGHT
// to try another number: the index_file calls the script keeps in flight.
std::size_t index_calls_in_flight();

// settings.yaml with the generated workspace of `notes` notes as the one root.
std::string page_start_settings(std::size_t notes);

struct PageStart {
    bool ok = false;
    std::size_t new_files = 0; // indexed
    std::size_t skipped = 0;   // refused by index_file
    double sync_ms = 0;  // sync_document_index
    double index_ms = 0; // every index_file
    double server_cpu_ms = 0; // processor time of the program over the sync and the index calls
    double rest_ms = 0;  // list_indexed_documents and scan_files_for_root
};

PageStart run_page_start(const ServedOstrel& program, std::size_t notes);

// The same on the workspace at `root`; `mint` is the page's mintIfMissing, which it passes for the
// new notes of a root with indexing on.
PageStart run_page_start(const ServedOstrel& program, const std::filesystem::path& root, bool mint);

// settings.yaml with `root` as the one root, its indexing switch as given.
std::string root_settings(const std::filesystem::path& root, bool indexing);

// Calls `visit` with every note under `root` as `find <root> -name node_modules -prune -o -name '.*'
// -prune -o -name '*.md'` lists them: the folders the program's scan passes over are left out.
void for_each_note(const std::filesystem::path& root, const std::function<void(const std::filesystem::path&)>& visit);

// A file's bytes.
std::string read_note(const std::filesystem::path& path);

// A copy of the generated workspace of `notes` notes (beside it) whose notes have no "id" line in
// their front matter, as a workspace looks before its first index; removed with the object.
class WorkspaceWithoutIds {
public:
    explicit WorkspaceWithoutIds(std::size_t notes);
    ~WorkspaceWithoutIds();
    WorkspaceWithoutIds(const WorkspaceWithoutIds&) = delete;
    WorkspaceWithoutIds& operator=(const WorkspaceWithoutIds&) = delete;

    const std::filesystem::path& root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

} // namespace ostrel::bench
