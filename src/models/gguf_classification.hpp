#pragma once

// What kind of model a GGUF file holds, decided from its header and a name (the hub repository
// id) before it is installed or while it is previewed: a chat model, an embedding model that
// semantic search can use (with its pooling, vector width and the text prefixes its family
// expects), an embedding model search cannot use safely (with the reason shown to the user), or
// something else. Pure: no input or output.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "models/gguf_header.hpp"

namespace ostrel::models {

inline constexpr std::string_view kNoDimensionalityReason =
    "the GGUF header does not declare an embedding dimensionality";
inline constexpr std::string_view kUnusablePoolingReason =
    "the pooling strategy is missing or not mean/cls/last — Ostrel can't guarantee correct search vectors for this model";

struct ChatModelKind {
    bool operator==(const ChatModelKind&) const = default;
};

struct EmbeddingModelKind {
    std::string pooling; // "mean", "cls" or "last"
    std::optional<std::string> query_prefix;
    std::optional<std::string> document_prefix;
    std::uint32_t dimensions = 0;
    // The name belongs to a family whose prefix convention is known (also one without prefixes).
    bool prefixes_known = false;

    bool operator==(const EmbeddingModelKind&) const = default;
};

struct UnusableEmbeddingKind {
    std::string reason; // one of the two reasons above
    bool operator==(const UnusableEmbeddingKind&) const = default;
};

struct UnknownModelKind {
    bool operator==(const UnknownModelKind&) const = default;
};

using GgufClassification = std::variant<ChatModelKind, EmbeddingModelKind, UnusableEmbeddingKind, UnknownModelKind>;

// "chat", "embedding", "embedding_unusable" or "unknown".
std::string_view classification_kind_name(const GgufClassification& classification);

// The first rule that applies, on the ASCII-lower-cased architecture: a pooling type in the header,
// or one of the embedding architectures, or "embed" in the architecture and general name makes an
// embedding candidate; one of the chat architectures, or else a chat template in the header,
// makes a chat model; anything else is unknown.
// A candidate without an embedding length (or one above 32 bits, which no vector table could
// hold) is unusable for its dimensionality, one without mean, cls or last pooling for its pooling;
// otherwise it is an embedding model with the prefixes of the first family its name matches.
GgufClassification classify_gguf_model(const GgufHeaderInfo& header, std::string_view name_hint);

// Whether a model's name (ASCII case ignored) belongs to one of the prefix families above (nomic,
// e5, bge and gte): the families whose prefixes, and whose similarities, the system knows.
bool is_known_embedding_family(std::string_view model_name);

} // namespace ostrel::models
