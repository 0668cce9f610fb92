#pragma once

// The path of an image as the model writes it, and where it may lead. The model quotes the path
// from the document's Markdown; it is compared with the document's image references in three
// forms (raw, trimmed, percent-decoded) and resolved inside the workspace only.
//
// On this platform a path that begins with "/" or "~" is absolute, and so are the Windows forms
// with a drive and a root ("C:\x.png", "C:/x.png") or a network or verbatim prefix
// ("\\server\share\x.png", "\\?\C:\x.png"), which a document written on Windows means as
// absolute; all of them are refused. Otherwise a backslash is an ordinary file-name character,
// and "/" alone separates components.

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::chat_tools {

// Every "%" with two hexadecimal digits replaced by that byte. The text unchanged when a "%" lacks
// its two digits or the bytes are not UTF-8.
std::string percent_decoded(std::string_view text);

// Whether the document's Markdown (CommonMark, no extensions) embeds the image `path` names: some
// image destination, trimmed, equals the trimmed path, or equals or decodes to what the path
// decodes to. HTML img tags do not count.
bool document_references_image(std::string_view document, std::string_view path);

// Absolute by the rules above.
bool is_absolute_image_path(std::string_view path);

// `base` (an absolute folder) joined with the relative `path` and normalised by its components:
// "." dropped, ".." removing the last component added so far. None when a ".." has nothing left
// to remove.
std::optional<std::string> join_image_path(std::string_view base, std::string_view path);

} // namespace ostrel::chat_tools
