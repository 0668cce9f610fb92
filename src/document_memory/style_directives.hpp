#pragma once

// How the user asks, in plain words inside a chat message, for a document to be written ("make
// it formal", "pisz po polsku"): detect_style_directives finds such phrases in English and Polish
// (and a few German and French ones for the language) and stores what they ask for in the
// document's memory block, so the next conversation about the document starts with the same tone
// and language.

#include <span>

#include "filesystem/document_frontmatter.hpp"
#include "providers/llm_provider.hpp"

namespace ostrel::document_memory {

// For each message whose role is exactly "user", in order, on its fully lower-cased content
// (substring tests; the first phrase of a table that occurs decides):
// - tone: formal ("formal tone", "more formal", "make it formal", "formalny", ...), casual
//   ("casual tone", ..., "informal tone", "less formal", "mniej formalny") or technical. A formal
//   phrase counts only where it is not part of a casual one ("informal tone", "less formal tone",
//   "nieformalny", "mniej formalny"), so a request for a less formal tone never stores the
//   opposite. A tone other than the block's becomes the block's tone and leaves the rule
//   "tone set to <new>" (no tone before) or "tone <old>→<new>" (push_memory_constraint);
// - language: "en", "pl", "de" or "fr" ("write in english", "po polsku", "auf deutsch", "en
//   français", ...) replaces the block's language, without a rule.
// Never fails.
void detect_style_directives(std::span<const providers::ChatMessage> messages, DocumentMemoryBlock& block);

} // namespace ostrel::document_memory
