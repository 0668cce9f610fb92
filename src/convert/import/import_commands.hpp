#pragma once

// The bodies of the import and preview commands: the checks before any byte is read, the
// conversion on the blocking pool with a deadline, and the grants after it. The commands
// themselves (src/commands/convert.cpp) only decode and encode.
//
// Both conversions refuse the system's own files (settings, database, secrets, ...), after links
// are resolved, before reading them; the user's documents convert wherever they are.
//
// The conversion runs in a child process of its own (convert/child), with an address-space limit
// and the time limit, once its turn among the other conversions came (conversion_turn.hpp): the
// limit starts then, and the wait has a bound and a sentence of its own. At the limit the child is
// killed and reaped, the command answers the time-out, and nothing the child made is kept. Only
// the front matter and the staging of the pictures run in this process, on the blocking pool,
// after the child's answer. (Without a registered child, as with a converter injected by a test,
// the conversion runs on the blocking pool as before: then a time-out leaves it running to its
// end, its result dropped.)

#include <chrono>
#include <filesystem>
#include <stop_token>
#include <string>

#include "convert/import/conversion_turn.hpp"
#include "convert/import/import_conversion.hpp"
#include "convert/import/import_preview.hpp"
#include "util/result.hpp"

namespace ostrel {
class Database;
class Runtime;
class WriteGuard;
} // namespace ostrel

namespace ostrel::convert {

struct ConversionChild;

inline constexpr std::uint64_t kMaxImportBytes = 52'428'800; // 50 MiB
inline constexpr std::chrono::milliseconds kConversionTimeLimit{60'000};

// Set by tests in the service registry: a shorter time limit, a converter in place of the
// dispatch, and a shorter wait for a conversion's turn.
struct ConversionHooks {
    std::chrono::milliseconds time_limit = kConversionTimeLimit;
    MarkdownConverter converter;
    std::chrono::milliseconds wait_limit = kConversionWaitLimit;
};

struct ImportServices {
    Runtime& runtime;
    WriteGuard& guard;
    Database& db;
    std::filesystem::path app_data_dir;
    const ConversionChild* child = nullptr; // none: the conversion runs in this process
    // Stopped when nobody waits for the answer any more: the caller went away, or cancelled.
    std::stop_token stop;
    // Told when the conversion waits for its turn, and when its turn came.
    ConversionQueueWatch queue;
};

// The answer of a conversion whose caller went away or cancelled it.
inline constexpr std::string_view kConversionCancelled = "Conversion cancelled";

// convert_for_import: the ImportPreview of the file at `path`, or one of "File not found:
// <name>", the guard's read refusal, the free-name failures, "File too large (<n.n> MB).
// Maximum supported size is 50 MB.", "Conversion timed out: the file may be too large or
// complex", "Conversion task failed: <error>", "Conversion failed: <error>", "Conversion failed:
// <name> needs more memory than an import may use", "Conversion cancelled" (the services' stop: its
// child is killed at once, or its wait for a slot ends), the refusal of a conversion whose turn did
// not come within the wait limit (conversion_turn.hpp). After a conversion
// of a source the user opened, the suggested target is granted for writing.
Result<ImportPreview> convert_for_import(const std::string& path, const ImportServices& services,
                                         const ConversionHooks& hooks);

// convert_to_html_preview: the HTML page of an RTF or ODT file, or "File not found: <name>", the
// read refusal, the size refusal, "Preview timed out: the file may be too large or complex",
// "Conversion task failed: <error>", "HTML conversion failed: <error>" (also "HTML conversion
// failed: <name> needs more memory than a preview may use"), "Conversion cancelled" (a stop of `stop`),
// the refusal of a preview whose turn did not come within the wait limit.
Result<std::string> convert_to_html_preview(const std::string& path, Runtime& runtime, const WriteGuard& guard,
                                            const ConversionHooks& hooks, const ConversionChild* child,
                                            const std::stop_token& stop = {}, const ConversionQueueWatch& queue = {});

// commit_import_assets: the number of pictures written beside `md_path`, each granted for this
// run. Fails with "Invalid import id", the guard's write refusal, "Could not place the
// document's images: <error>", or "<n> of the document's images could not be written; the rest
// are in place".
Result<std::uint64_t> commit_import_assets(const std::string& import_id, const std::string& md_path,
                                           WriteGuard& guard, const std::filesystem::path& app_data_dir);

} // namespace ostrel::convert
