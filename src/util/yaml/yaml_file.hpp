#pragma once

// The YAML files the user keeps, and the largest of each kind the system reads: a file above its
// kind's limit is refused, naming the file, before its content is read, so a file of hundreds of
// megabytes is neither held nor parsed. Every kind's limit is here, in one place; each is many
// times what a hand-written file of its kind holds.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel::yaml {

struct FileKind {
    std::string_view name; // "recipe file", as the refusal names it
    std::size_t limit;     // in bytes
};

inline constexpr std::size_t kMebibyte = 1024 * 1024;

// A recipe in the ostrels folder; also the recipe text the editor asks to check.
inline constexpr FileKind kRecipeFile{"recipe file", 1 * kMebibyte};
// prompts.yaml, the user's overrides of the built-in prompts.
inline constexpr FileKind kPromptOverridesFile{"prompt overrides file", 4 * kMebibyte};
// settings.yaml and its backups.
inline constexpr FileKind kSettingsFile{"settings file", 1 * kMebibyte};
// deeplink-security.yaml, the trust file of deep-link imports.
inline constexpr FileKind kDeeplinkSecurityFile{"deeplink security file", 1 * kMebibyte};

// "<what> is larger than 1 MiB, the limit of a recipe file", `what` being the file's path or the
// name of a text.
std::string too_large_text(std::string_view what, const FileKind& kind);

enum class FileFault : std::uint8_t {
    TooLarge,   // too_large_text of the file's path
    Unreadable, // the system's text ("No such file or directory (os error 2)"), or "Not a regular file"
};

struct FileFailure {
    FileFault fault;
    Error error;
};

// The content of the plain file at `path` when it is at most `kind.limit` bytes long; a longer
// one is refused without being read (and at most limit + 1 bytes are read should it grow
// meanwhile). A named pipe, a device or a folder is refused unread as well.
tl::expected<std::string, FileFailure> read_file(const std::filesystem::path& path, const FileKind& kind);

} // namespace ostrel::yaml
