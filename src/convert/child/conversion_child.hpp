#pragma once

// The converter side of a conversion child: the program started by its own parent as
// `<program> convert-child markdown|preview <source path>`. Before it reads a byte of the source
// it gives up the network (see child_confinement.hpp); it opens no database, reads no settings
// and no secrets, converts the one file with the dispatch, writes the answer on standard output
// (child_answer.hpp) and its log records on standard error as "<level>\t<target>\t<message>"
// lines, and ends. Its parent sets its address-space limit and kills it at the time limit.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::convert {

inline constexpr std::string_view kConversionChildMode = "convert-child";
inline constexpr std::string_view kMarkdownWork = "markdown";
inline constexpr std::string_view kPreviewWork = "preview";

// The exit status of a child that ran out of memory in our own code (the C libraries end with
// SIGABRT instead, having said so on standard error).
inline constexpr int kChildOutOfMemoryExit = 86;
// The exit status of a child whose converter threw.
inline constexpr int kChildFailedExit = 70;
// The exit status of a child called with arguments it does not know.
inline constexpr int kChildUsageExit = 64;

// The child's whole run, given the arguments after the mode's name. `stall_marker` (test flavour
// only): a source whose file name contains it is never converted; the child waits to be killed.
int run_conversion_child(const std::vector<std::string>& arguments, const std::optional<std::string>& stall_marker);

} // namespace ostrel::convert
