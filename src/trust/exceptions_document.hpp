#pragma once

// A document read for its playbook exceptions, and written back once they changed. Every failure
// is the user's sentence; the cause behind it is not passed on.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "filesystem/document_frontmatter.hpp"
#include "util/result.hpp"
#include "util/time_format.hpp"

namespace ostrel::trust {

inline constexpr std::size_t kMaxExceptionsDocumentBytes = 20 * 1024 * 1024;

inline constexpr std::string_view kDocumentUnreadable = "The document could not be read.";

struct ExceptionsDocument {
    std::filesystem::path path;
    std::string text; // the whole file as read
    std::optional<UtcTime> modified; // the file's modification time, taken before the read
    // None when the text (after leading white space) does not open with front matter.
    std::optional<DocumentFrontmatter> frontmatter;
    std::string body;
    // The front matter's `id` as stored; empty when it holds none (the reader's freshly made id
    // is never used, so it never reaches the file).
    std::string document_id;

    // The id when it is not blank after trimming.
    bool has_usable_id() const;
    // The memory block's exceptions, or an empty list.
    PlaybookExceptionList exceptions() const;
};

// Reads the file at `path`: it must be a regular file itself (a link, a folder, a pipe or a
// device is refused, so no read waits), of at most 20 MiB, in UTF-8; "The document could not be
// read." otherwise. A front matter that does not read: "The document's properties could not be
// read. Fix them in another editor first."
Result<ExceptionsDocument> load_exceptions_document(std::string_view path);

// Called between loading and writing back; tests stand in for an editor saving the file there.
struct ExceptionWriteHook {
    std::function<void(const std::filesystem::path&)> before_write;
};

// Puts `list` into the memory block (dropping the block when it is then empty), composes the
// document and replaces the file, but only while it is still the version that was loaded: its
// modification time and its bytes unchanged. Any failure is "The decision could not be saved.",
// and the file is then as it was (or as the other writer left it).
Result<void> write_exceptions_back(const ExceptionsDocument& document, PlaybookExceptionList list,
                                   const ExceptionWriteHook* hook);

} // namespace ostrel::trust
