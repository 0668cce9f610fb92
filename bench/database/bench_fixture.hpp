#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace ostrel::bench {

// The size of a generated database: documents, chunks (spread evenly over the documents), and
// whether every chunk has a 1024-float vector (as after a full indexing run with bge-m3).
struct FixtureSize {
    std::string name;
    std::size_t documents = 0;
    std::size_t chunks = 0;
    bool vectors = true;
};

// The folder the generated databases are kept in: $OSTREL_BENCH_CACHE, else
// $XDG_CACHE_HOME/ostrel-bench/database, else ~/.cache/ostrel-bench/database.
std::filesystem::path fixture_cache_folder();

// A database at the current schema version with `size` worth of index rows, chunks, embeddings,
// vectors, queue jobs and chat messages; generated on first use (written beside its final name and
// renamed into place), then reused. Aborts the program when it cannot be generated.
std::filesystem::path current_version_fixture(const FixtureSize& size);

// A database at schema version 11 (documents still in the database, chunks pointing at them),
// the oldest shape whose upgrade rebuilds the chunk table twice; without vectors.
std::filesystem::path version_11_fixture(const FixtureSize& size);

// Copies `source` to `target` (replacing it) and removes the WAL files beside `target`.
void copy_database(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace ostrel::bench
