#pragma once

#include <filesystem>

namespace ostrel::testing {

// Builds at `file` a database as a user who has run every build up to schema version `version`
// would have it: migrations 1..version applied one after the other, with the rows that the builds
// of each version wrote inserted right after that version's migration, and the vector table those
// builds set up at open (vec_chunks_768 before version 22, vec_chunks_1024 from 22) with vectors
// for the stored embeddings. Version 0 is an empty file.
void build_database_at_version(const std::filesystem::path& file, int version);

} // namespace ostrel::testing
