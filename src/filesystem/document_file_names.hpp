#pragma once

// Names of new document files: the UTC date, a slug of the title and ".md"
// ("2026-03-14-quarterly-report.md"), numbered ("-1" to "-999" before the extension) when the
// name is taken. A slug holds only "a"-"z", digits and single inner hyphens, so a title can never
// add a folder or leave one ("../x", "/etc", "a/b" all stay one plain name).

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"
#include "util/time_format.hpp"

namespace ostrel {

// At most 50 characters of "a"-"z", "0"-"9" and inner single hyphens, or "untitled": the title
// lower-cased (full Unicode rules), common accented letters turned into their base letter, white
// space, "-" and "_" into hyphens, everything else dropped.
std::string slugify_file_name(std::string_view title);

// "<YYYY-MM-DD>-<slug>.md" with the UTC date of `now`.
std::string dated_file_name(std::string_view title, UtcTime now = now_utc());

// `wanted` when nothing exists there (a dangling link counts as existing), else the first free
// numbered name in the same folder. Fails with "Invalid filename" (no file name, or one that is
// not UTF-8) or "Could not find unique filename" (1 to 999 all taken).
Result<std::filesystem::path> unique_file_name(const std::filesystem::path& wanted);

} // namespace ostrel
