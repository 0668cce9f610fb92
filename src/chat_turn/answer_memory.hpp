#pragma once

// What a chat answer teaches the document's memory block, written into the document's own front
// matter (the file is the source of truth; nothing goes into the database):
// - the memory tag "[MEMORY: type=…, lang=…, tone=…]" fills the block's empty fields;
// - each "[CONSTRAINT: …]" line adds a durable rule (at most the newest ten are kept);
// - the tone and language directives of user messages the prompt dropped for length are kept.
// The tags are always taken out of the answer the user sees.
//
// A write goes only to a document the user may write (inside a workspace root, or a file they
// opened: the write guard's rule), replaces the file atomically, and is abandoned when the file
// changed since it was read, so a save by the user in between is never overwritten and a crash
// cannot truncate the document. A document without front matter is never given one here. Every
// failure is a warning in the log and gives nothing: the answer is delivered in every case.
//
// The routines read and write files: call them off the window's thread (the chat turn runs on the
// blocking pool).

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chat_tools/result_payloads.hpp"
#include "filesystem/document_frontmatter.hpp"
#include "providers/llm_provider.hpp"

namespace ostrel {
class WriteGuard;
}

namespace ostrel::chat_turn {

// The rules one answer added to the block (the turn result's "memory_changes").
using MemoryChange = chat_tools::MemoryChanges;

// The block before and after a write that changed the file.
using MemoryWrite = std::pair<DocumentMemoryBlock, DocumentMemoryBlock>;

// The step every write routine shares: reads the document, applies `update` to a copy of its
// memory block (or an empty block) and replaces the file when the block changed and is not empty.
std::optional<MemoryWrite> update_memory_block(const WriteGuard& guard, const std::filesystem::path& path,
                                               const std::function<void(DocumentMemoryBlock&)>& update);

// Fills each of type, language and tone that the block lacks; a value already there stays.
std::optional<MemoryWrite> persist_memory_bootstrap(const WriteGuard& guard, const std::filesystem::path& path,
                                                    std::optional<std::string> document_type,
                                                    std::optional<std::string> language,
                                                    std::optional<std::string> tone);

// Adds each rule in order; an exact duplicate is skipped, and the oldest go beyond ten.
std::optional<MemoryWrite> persist_memory_constraints(const WriteGuard& guard, const std::filesystem::path& path,
                                                      std::span<const std::string> constraints);

// The tone and answer-language directives of the user messages, in order.
std::optional<MemoryWrite> persist_style_directives(const WriteGuard& guard, const std::filesystem::path& path,
                                                    std::span<const providers::ChatMessage> messages);

// The tags that are rules in `after` and not in `before`, in the tags' order; nothing when none.
std::optional<MemoryChange> new_memory_rules(std::span<const std::string> tags, std::span<const std::string> before,
                                             std::span<const std::string> after);

struct AnsweredText {
    std::string answer;
    std::optional<MemoryChange> memory_change;
};

// The answer without its memory and constraint tags, with the cut-off note appended when
// `cut_off`; the tags written into the file at `file_path` first (the memory tag, then the rules,
// the second write reading what the first wrote). Without a file nothing is stored.
AnsweredText apply_answer_memory_tags(std::string_view answer, const std::optional<std::string>& file_path,
                                      bool cut_off, const WriteGuard& guard);

} // namespace ostrel::chat_turn
