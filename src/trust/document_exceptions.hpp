#pragma once

// The playbook exceptions of one document: the decisions, stored in the document's memory block,
// to accept a deviation from a playbook position. They count only while this installation's
// trust registry holds the hash of the document's own entries for its id, so entries that arrive
// with a file, or were edited by other means, must be confirmed first.
//
// Five operations, all blocking and each answering with the document's DocumentExceptions or one
// sentence for the user. Add, remove, clear and confirm hold one process-wide lock over their
// whole course, taken before the registry's own lock (never after it); the registry's lock is
// taken only for each lookup or update, never across the document write. Read takes no lock: the
// file is replaced atomically, so it sees one version or the other.

#include <string_view>

#include "playbook/exceptions.hpp"
#include "trust/exceptions_document.hpp"
#include "trust/trust_registry.hpp"

namespace ostrel::trust {

using playbook::DocumentExceptions;
using playbook::ExceptionKey;
using playbook::NewException;

struct ExceptionsTrust {
    bool trusted = true;
    std::string hash;
};

// The own entries among `entries` (those of `document_id`, which may be empty) and whether they
// are trusted: when there are none, or the registry holds exactly their hash for the id.
ExceptionsTrust check_exceptions_trust(const std::vector<PlaybookException>& entries, std::string_view document_id,
                                       TrustRegistry& trust);

Result<DocumentExceptions> read_playbook_exceptions(std::string_view path, TrustRegistry& trust);

// Renews an entry with the same identity in its place, else appends (at most 50 entries).
Result<DocumentExceptions> add_playbook_exception(std::string_view path, const NewException& exception,
                                                  TrustRegistry& trust, const ExceptionWriteHook* hook = nullptr);

// Removes every entry with the key's identity (none is no error; the file is written all the same).
Result<DocumentExceptions> remove_playbook_exception(std::string_view path, const ExceptionKey& key,
                                                     TrustRegistry& trust, const ExceptionWriteHook* hook = nullptr);

// Removes the whole list, unreadable items and every document's entries included.
Result<DocumentExceptions> clear_playbook_exceptions(std::string_view path, TrustRegistry& trust,
                                                     const ExceptionWriteHook* hook = nullptr);

// Records the hash of the own entries as read now, when it is `expected_hash`.
Result<DocumentExceptions> confirm_playbook_exceptions(std::string_view path, std::string_view expected_hash,
                                                       TrustRegistry& trust);

} // namespace ostrel::trust
