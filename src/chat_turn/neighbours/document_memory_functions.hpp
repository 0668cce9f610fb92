#pragma once

// The document-memory functions the chat answer's tags go through: the two marker extractors, the
// one way a rule is added, and the style directives of user messages. They belong to the document
// memory (src/document_memory); until that folder is in the build, their least forms stand here:
// no tag is recognised (the answer stays as it is), rules are added without duplicates and at most
// the newest ten are kept, and no directive is found.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "filesystem/document_frontmatter.hpp"
#include "providers/llm_provider.hpp"

#if __has_include("document_memory/memory_markers.hpp")
#include "document_memory/memory_block.hpp"
#include "document_memory/memory_markers.hpp"
#include "document_memory/style_directives.hpp"
#define OSTREL_CHAT_TURN_DOCUMENT_MEMORY 1
#endif

namespace ostrel::chat_turn {

#ifdef OSTREL_CHAT_TURN_DOCUMENT_MEMORY
inline constexpr bool kMemoryTagsRecognised = true;
using document_memory::detect_style_directives;
using document_memory::extract_constraint_markers;
using document_memory::extract_memory_markers;
using document_memory::push_memory_constraint;
#else
inline constexpr bool kMemoryTagsRecognised = false;

struct ConstraintMarkers {
    std::vector<std::string> constraints;
    std::string answer;
};

struct MemoryMarker {
    DocumentMemoryBlock block;
    std::string answer;
};

inline ConstraintMarkers extract_constraint_markers(std::string_view answer) { return {{}, std::string(answer)}; }

inline std::optional<MemoryMarker> extract_memory_markers(std::string_view) { return std::nullopt; }

inline void push_memory_constraint(DocumentMemoryBlock& block, std::string_view rule)
{
    for (const auto& existing : block.constraints)
        if (existing == rule)
            return;
    block.constraints.emplace_back(rule);
    while (block.constraints.size() > 10)
        block.constraints.erase(block.constraints.begin());
}

inline void detect_style_directives(std::span<const providers::ChatMessage>, DocumentMemoryBlock&) {}
#endif

} // namespace ostrel::chat_turn
