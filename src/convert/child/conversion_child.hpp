#pragma once

// The converter side of a conversion child: the program started by its own parent as
// `<program> convert-child`. It makes itself undebuggable (see child_confinement.hpp), opens no
// database, reads no settings and no secrets, and, unless its request is there already, loads the
// libraries the converters use; then it waits for its one request on standard input: "markdown"
// or "preview", a NUL byte, the source's path. It takes the name kWorkingChildName, confines itself
// to that one file (child_confinement.hpp), converts it with the dispatch, writes the answer on standard output (child_answer.hpp) and its log
// records on standard error as "<level>\t<target>\t<message>" lines, and ends. Its parent sets
// its address-space limit and kills it at the time limit. Since it is ready before its request
// comes, the parent keeps one started ahead of the next conversion (child_conversion.hpp).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::convert {

inline constexpr std::string_view kConversionChildMode = "convert-child";
inline constexpr std::string_view kMarkdownWork = "markdown";
inline constexpr std::string_view kPreviewWork = "preview";
// The process name (as /proc/<pid>/comm shows it) of a child that has taken its request.
inline constexpr const char* kWorkingChildName = "ostrel-convert";
// A request is a word and a path: this is more than any.
inline constexpr std::size_t kMaxRequestBytes = 65'536;

// The exit status of a child that ran out of memory in our own code (the C libraries end with
// SIGABRT instead, having said so on standard error).
inline constexpr int kChildOutOfMemoryExit = 86;
// The exit status of a child whose converter threw.
inline constexpr int kChildFailedExit = 70;
// The exit status of a child called with arguments or a request it does not know.
inline constexpr int kChildUsageExit = 64;

// The child's whole run, given the arguments after the mode's name (none). Test flavour only:
// `stall_marker`: a source whose file name contains it is never converted, the child waits to be
// killed; `probes`: the child takes a probe's request (child_probes.hpp); `traceable`: the child
// stays dumpable, so that a test not run by root may read its memory map.
int run_conversion_child(const std::vector<std::string>& arguments, const std::optional<std::string>& stall_marker,
                         bool probes = false, bool traceable = false);

} // namespace ostrel::convert
