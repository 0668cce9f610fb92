#pragma once

// How indexing and semantic search embed texts: one model, three operations. The local engine's
// embedder is the implementation; callers hold it as this interface.

#include <string>
#include <vector>

#include "util/result.hpp"

namespace ostrel::engine {

using EmbeddingVector = std::vector<float>;

class EmbeddingProvider {
public:
    virtual ~EmbeddingProvider() = default;

    // One vector per text, in the texts' order, each text with the model's document prefix.
    virtual Result<std::vector<EmbeddingVector>> embed_texts(const std::vector<std::string>& texts) = 0;
    // The vector of a search query, with the model's query prefix. "No embedding returned" when
    // the server gave none.
    virtual Result<EmbeddingVector> embed_text(const std::string& text) = 0;
    // True when embedding the text "test" succeeds; any error is dropped.
    virtual bool probe() = 0;
};

} // namespace ostrel::engine
