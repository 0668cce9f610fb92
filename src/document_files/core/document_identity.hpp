#pragma once

// The identity of one document file as the page learns and settles it. The id is the `id` of the
// file's front matter; `document_index` follows the file. Paths are used exactly as the page sends
// them, both to reach the file and to find its index row (`file_path` compared byte for byte).
//
// Which operation writes: the peek never writes; resolving writes a new id into an existing file
// that has none; committing writes the candidate into a file that has none, and re-keys the index
// row when the file turns out to carry another id. Every write into a file is preceded by the
// write guard's check of that path. No lock spans the read of an id, the guard check and the
// write: the replacement of the file is abandoned when the file changed since it was read.
// A named pipe, socket or device is refused ("Not a regular file: <file name>") before it is
// opened, since reading it would wait for ever.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel {
class Database;
class WriteGuard;
} // namespace ostrel

namespace ostrel::document_files {

struct PeekDocumentIdResult {
    std::string id;
    bool ephemeral = false; // false only when the id was read from the file's front matter

    bool operator==(const PeekDocumentIdResult&) const = default;
};

// {"id", "ephemeral"} in this order.
nlohmann::ordered_json to_json(const PeekDocumentIdResult& result);

struct CommitDocumentIdResult {
    std::string id;              // the id on disk after the call
    bool disk_id_changed = false; // the file carried another id, so the candidate was not used

    bool operator==(const CommitDocumentIdResult&) const = default;
};

// {"id", "diskIdChanged"} in this order.
nlohmann::ordered_json to_json(const CommitDocumentIdResult& result);

// "SELECT id FROM document_index WHERE file_path = ?1". Only a statement that cannot be prepared
// is an error (SQLite's message); a failure to bind or step, or an id that is not text, reads as
// no row.
Result<std::optional<std::string>> lookup_document_id(Database& database, std::string_view path);

// "File does not exist: <file name>", the answer about a path where nothing is.
std::string missing_file_text(std::string_view path);

// The id the file has, or would get. The front matter is read only for a file with the extension
// md, markdown or txt. Without an id on disk: the path's index id, else a fresh one, both with
// `ephemeral` true. Fails with "File does not exist: <file name>" when the path's metadata cannot
// be read, or with lookup_document_id's error. Writes nothing.
Result<PeekDocumentIdResult> peek_or_generate_document_id(Database& database, std::string_view path);

// The id of the file, minting and writing one into a file that has none. A path that does not
// exist resolves through its index row while it has one (a deleted file that is still indexed);
// otherwise it fails with "Cannot resolve document_id: file does not exist and is not indexed
// (<file name>)" after a warning that names the whole path. For an existing file the index is not
// read. Fails with the guard's refusal (nothing written) or the id helper's error (the file keeps
// its content).
Result<std::string> resolve_document_id(Database& database, const WriteGuard& guard, std::string_view path);

// Makes `candidate` the file's id when the file has none. A file that carries an id keeps it (the
// id on disk wins), and the path's index row, when it holds a third id, is re-keyed to the id on
// disk; a failed re-key is only logged. Fails, before anything is read, with "Document id has an
// unexpected shape" for a candidate that breaks validate_candidate_id, and with the same text,
// nothing written, when the file has no id and the candidate is not of the minted form ("doc_"
// and 12 lowercase hexadecimal digits); with "File does not exist: <file name>"; with the guard's
// refusal; or with the id helper's error.
Result<CommitDocumentIdResult> commit_document_id(Database& database, const WriteGuard& guard, std::string_view path,
                                                  std::string_view candidate);

} // namespace ostrel::document_files
