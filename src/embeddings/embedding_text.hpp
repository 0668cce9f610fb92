#pragma once

// The texts that reach the embedding model. Both sides of a comparison are lower-cased with the
// full Unicode mapping: the texts that stand for chunks and the texts searched for.

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::embeddings {

// The full Unicode lower-case mapping of UTF-8 `text` (root locale; a capital sigma at the end of
// a word becomes the final sigma). The text unchanged in the unlikely case that ICU refuses it.
std::string lower_case_for_embedding(std::string_view text);

// The text that stands for a chunk: "[Section: <path>] <content>" when the section path is present
// and not empty, else the content alone; lower-cased as a whole.
std::string chunk_embedding_text(std::string_view content, const std::optional<std::string>& section_path);

// The embedding server runs with a context and a batch of 8192 tokens and refuses a longer input
// whole. A token stands for at least one byte of text, so a text of at most this many bytes always
// fits, with room for the model's prefix and its start and end tokens.
inline constexpr std::size_t kMaxEmbeddingTextBytes = 8000;

// `text` cut to at most `kMaxEmbeddingTextBytes` bytes, at a character boundary and, when one lies
// in the last quarter of the budget, after a white-space character. Shorter texts are unchanged.
std::string_view fit_embedding_text(std::string_view text);

} // namespace ostrel::embeddings
