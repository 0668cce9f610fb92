#pragma once

// The rules of a document's playbook exceptions that need no file and no registry: the page's
// two argument records, the limits a new exception is checked against, which entries are the
// document's own, when two entries are the same exception, the exceptions hash, and the answer
// every exception operation gives (trust/document_exceptions.hpp does the work).

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "filesystem/playbook_exception.hpp"
#include "util/result.hpp"

namespace ostrel::playbook {

inline constexpr std::size_t kMaxExceptions = 50;
inline constexpr std::size_t kMaxExceptionPlaybookChars = 255;
inline constexpr std::size_t kMaxExceptionPositionChars = 200;
inline constexpr std::size_t kMaxAcceptedTextChars = 2000;
inline constexpr std::size_t kMaxExceptionNoteChars = 500;

// The page's `exception` of an add: {"playbook", "position", "accepted_text"?, "note"?}; the two
// optional ones may be null. Other keys are ignored; a key given twice is refused.
struct NewException {
    std::string playbook;
    std::string position;
    std::optional<std::string> accepted_text;
    std::optional<std::string> note;
};

// The page's `exception` of a remove: {"document", "playbook", "position", "accepted_text"?}.
struct ExceptionKey {
    std::string document;
    std::string playbook;
    std::string position;
    std::optional<std::string> accepted_text;
};

Result<NewException> decode_new_exception(const nlohmann::ordered_json& value);
Result<ExceptionKey> decode_exception_key(const nlohmann::ordered_json& value);

inline Result<NewException> decode_json(const nlohmann::ordered_json& value, std::type_identity<NewException>)
{
    return decode_new_exception(value);
}
inline Result<ExceptionKey> decode_json(const nlohmann::ordered_json& value, std::type_identity<ExceptionKey>)
{
    return decode_exception_key(value);
}

// A new exception as it will be stored: every field trimmed, blank optional texts absent and the
// note cut to its first 500 characters (Unicode scalar values). Refused with "This decision
// cannot be saved." for a playbook name that is blank, longer than 255 characters, holds "/" or
// "\" or, lower-cased, does not end in ".playbook.md", or a position that is blank or longer than
// 200 characters; then with "This clause is too long to accept for this contract." for an
// accepted text longer than 2000 characters.
Result<NewException> checked_new_exception(const NewException& input);

// The same exception: document, playbook and position equal byte for byte, and both accepted
// texts absent or both equal. Note, date and other keys do not count.
bool same_exception(const PlaybookException& entry, const ExceptionKey& key);
ExceptionKey exception_key(const PlaybookException& entry);

// The entries whose `document` is exactly `document_id` (the empty text for a document without
// a usable id).
std::vector<PlaybookException> own_entries(const std::vector<PlaybookException>& entries, std::string_view document_id);

// "sha256:" + the SHA-256 of the entries' JSON lines (playbook_exception_json, compact), sorted
// by byte and joined by line feeds; independent of the entries' order. No entries: the digest
// of empty input.
std::string playbook_exceptions_hash(const std::vector<PlaybookException>& entries);

// What every exception operation answers: {"document_id", "exceptions", "trusted", "hash"}.
struct DocumentExceptions {
    std::optional<std::string> document_id;
    std::vector<PlaybookException> exceptions; // every readable entry, other documents' included
    bool trusted = true;
    std::string hash; // of the document's own entries
};

nlohmann::ordered_json to_json(const DocumentExceptions& view);

} // namespace ostrel::playbook
