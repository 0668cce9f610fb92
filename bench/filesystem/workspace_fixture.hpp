#pragma once

#include <cstddef>
#include <filesystem>

namespace ostrel::bench {

// The folder the generated workspaces are kept in: $OSTREL_BENCH_CACHE/filesystem, else
// $XDG_CACHE_HOME/ostrel-bench/filesystem, else ~/.cache/ostrel-bench/filesystem.
std::filesystem::path workspace_cache_folder();

// A workspace of `documents` Markdown files with front matter and ids (about 1.5 KB each), in
// folders of 50 files two levels deep, plus what a real workspace also holds and the scan passes
// over: a few plain-text notes, PDF files, and a "node_modules" and a ".git" folder of 500 files
// each. Generated on first use (into a temporary folder renamed into place), then reused. Aborts
// the program when it cannot be generated.
std::filesystem::path generated_workspace(std::size_t documents);

} // namespace ostrel::bench
