#pragma once

// The page's first start on a workspace, scripted as the page runs it: sync_document_index, then
// index_file for every new note (one call after another on one kept-alive connection, as the page
// awaits each), list_indexed_documents and scan_files_for_root. The workspace is the generated one
// of bench/filesystem (notes with front matter and ids, in folders of 50, beside ignored folders).

#include <cstddef>
#include <string>

#include "shell/served_program.hpp"

namespace ostrel::bench {

// OSTREL_BENCH_NOTES, else 1000: the size of the generated workspace.
std::size_t bench_notes();

// settings.yaml with the generated workspace of `notes` notes as the one root.
std::string page_start_settings(std::size_t notes);

struct PageStart {
    bool ok = false;
    std::size_t new_files = 0; // indexed
    std::size_t skipped = 0;   // refused by index_file
    double sync_ms = 0;  // sync_document_index
    double index_ms = 0; // every index_file
    double rest_ms = 0;  // list_indexed_documents and scan_files_for_root
};

PageStart run_page_start(const ServedOstrel& program, std::size_t notes);

} // namespace ostrel::bench
