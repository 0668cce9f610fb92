#pragma once

// Document ids: "doc_" followed by 12 lowercase hexadecimal digits (48 random bits), stored in a
// document's front matter under the key `id`. The file is the truth about a document's id; ids
// read from files are taken as written, and only `is_valid_document_id` checks the form.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

namespace yaml {
class Node;
}

inline constexpr std::string_view kDocumentIdPrefix = "doc_";

// A new id from the operating system's random generator (OpenSSL's RAND_bytes). Cannot fail: a
// random generator that refuses is beyond repair and ends the process with a message.
std::string generate_document_id();

// True exactly for "doc_" followed by 12 characters of 0-9 and a-f (upper-case hex is not valid).
bool is_valid_document_id(std::string_view text);

// The id in a front matter's YAML text: the value under the top-level key `id` when that value
// is a non-empty text (tags looked through: "!custom abc" gives "abc"); nothing for text that is
// not YAML, a document that is not a mapping, or an id that is absent, null, empty, a number, a
// list or a mapping. The first `id` key counts.
std::optional<std::string> frontmatter_id_from_yaml(std::string_view yaml_text);
// The same for a front matter already parsed (`root`, the YAML reader's tree).
std::optional<std::string> frontmatter_id_of(const yaml::Node& root);

// The id of a document on disk, read cheaply: at most the first 64 KiB are read, and the whole
// file only when it is at least that long and begins (after white space) with a fence. Nothing
// when the file cannot be read, the whole text is needed and is not UTF-8, or the document
// carries no usable id. Invalid UTF-8 within the first 64 KiB of a short file reads as U+FFFD.
std::optional<std::string> read_document_id_from_file(const std::filesystem::path& path);

// The id read_document_id_from_file gives for a file that holds `bytes`, for a caller that read
// the whole file already.
std::optional<std::string> document_id_from_bytes(std::string_view bytes);

inline constexpr std::size_t kDocumentIdReadLimit = 65536;

} // namespace ostrel
