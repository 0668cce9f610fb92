#pragma once

// Everything the chat turn gathers about a turn before it assembles the prompt: the base system
// prompt, the document's facts and text, the capability texts, the user's preferences, the
// document's memory and the editor state.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chat_context/user_context.hpp"
#include "chat_context/user_context_block.hpp"
#include "filesystem/document_frontmatter.hpp"
#include "prompts/capabilities.hpp"
#include "providers/llm_provider.hpp"

namespace ostrel::chat_context {

struct ChatPromptInput {
    std::string base_system_prompt; // the start of the stable zone
    std::string title;
    std::string document_id;
    std::string summary; // empty when there is none
    std::vector<providers::ChatAttachment> attachments; // the pictures of the new message
    std::vector<prompts::Capability> capabilities;      // the manifest's entries
    std::vector<std::string> enabled_features;
    std::optional<std::string> user_preferences;
    std::optional<DocumentMemoryBlock> memory_block;
    std::optional<OperationalStateDigest> operational_state;
    std::optional<UserContext> user_context;
    // The text to show the model; absent when the model reads the document through its tools.
    std::optional<std::string> document_content;
    std::optional<std::string> memory_bootstrap_instruction; // for a document without memory
    std::uint64_t word_count = 0;
    std::uint64_t annotation_count = 0;
    bool semantic_search_available = false; // chooses the wording of the "not loaded" note
    bool small_tier = false;                // the `simple` capability texts (small local models)
};

} // namespace ostrel::chat_context
