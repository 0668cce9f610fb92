#pragma once

// The conditions that make a row an orphan, shared by the integrity report (which counts them)
// and the orphan pass of garbage collection (which deletes them), so both always agree. They are
// written for "... FROM chunks WHERE" and "... FROM chunk_embeddings WHERE" respectively.

#include <string_view>

namespace ostrel {

// A chunk whose document row is gone and whose file_path is NULL or not an indexed path.
// NOT EXISTS rather than NOT IN: a single NULL in the subquery would make NOT IN never true.
inline constexpr std::string_view k_orphaned_chunk_condition =
    "NOT EXISTS (SELECT 1 FROM document_index AS d WHERE d.id = chunks.document_id) "
    "AND (chunks.file_path IS NULL "
    "OR NOT EXISTS (SELECT 1 FROM document_index AS d WHERE d.file_path = chunks.file_path))";

// A chunk_embeddings row whose chunk is gone.
inline constexpr std::string_view k_orphaned_embedding_condition =
    "NOT EXISTS (SELECT 1 FROM chunks AS c WHERE c.id = chunk_embeddings.chunk_id)";

} // namespace ostrel
