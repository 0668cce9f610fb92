#pragma once

// The parent side of a conversion child: one child process per conversion or preview, started
// through the platform's child-process layer, with an address-space limit and a time limit. At the
// time limit the child is killed and reaped before the caller hears of it; whatever it wrote is
// dropped. The caller (a task of the asynchronous runtime) waits on a future; the window's thread
// never does.
//
// One child is started ahead of the next conversion and waits for its request: by the time it is
// given its file it has loaded the program and the converters' libraries, so a small file costs
// little more than it does in this process. Each child converts one file and ends; a spare started
// otherwise (another limit, another environment) is ended and replaced.
//
// Each child is a process of its own, with its own copy of every library's state: one hostile file
// holds no other import (the PDF library's lock, for one, is a lock per child).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "convert/child/child_answer.hpp"
#include "convert/child/conversion_slots.hpp"

namespace ostrel::convert {

// The address space a conversion child may use: the program's own mappings (about a tenth of it),
// the source (up to 50 MiB), one XML part (up to 64 MiB) with what is built from it, and the
// pictures kept (up to 200 MiB), with room to spare; a file that needs more is refused.
inline constexpr std::uint64_t kConversionAddressSpace = 2'147'483'648; // 2 GiB

// How conversion children are started. Registered once by the program; absent (in an embedding
// without a program to start) the conversion runs in the calling process.
struct ConversionChild {
    std::filesystem::path program;     // started as `<program> convert-child <work> <path>`
    std::uint64_t address_space_limit = kConversionAddressSpace;
    std::vector<std::string> environment; // the child's whole environment
    // Test flavour only: a source whose file name contains this stalls its child (see
    // conversion_child.hpp), and its import waits `stall_time_limit` instead of the usual limit.
    std::optional<std::string> stall_marker;
    std::chrono::milliseconds stall_time_limit{1000};
    // Test flavour only: the child stays open to a process of its user (conversion_child.hpp).
    bool traceable = false;
    // How many of its conversions run at once (conversion_slots.hpp); none: the machine's bound,
    // shared by every conversion of the program.
    std::shared_ptr<ConversionSlots> slots;
};

// The entries of this process's environment a conversion child keeps: the home folder, the
// language and the font set-up (for drawing PDF pages), the log level.
std::vector<std::string> conversion_child_environment(const std::vector<std::string>& environment);

// The variables every conversion child is started with besides the environment it keeps:
// - mimalloc preloaded, where the system has it (child_allocator.hpp);
// - where it has not, glibc's allocator keeping up to 4,096 freed blocks of each small size per
//   thread for the next ones of that size, rather than 7: a PDF page's text is thousands of small
//   blocks that poppler frees together and the next page asks for again, and with 7 kept each of
//   them went back to the allocator's bins and was fetched from them (about a tenth of a PDF
//   import's instructions). What is kept is at most 4,096 of each of the 64 sizes up to 1 KB per
//   thread, well within the child's address space.
// None has the loader bind every call when the child starts (LD_BIND_NOW): binding them all, the C++
// library's thousand among them, took about half a millisecond of every child whose request was
// already waiting, and each is bound at its first call instead. The converters' modules are still
// bound whole as they are opened, which a child started ahead does while it waits.
std::vector<std::string> conversion_child_start_variables();

enum class ChildWork { Markdown, Preview };

struct ChildRun {
    enum class Kind { Answered, TimedOut, OutOfMemory, Failed, Stopped };
    Kind kind = Kind::Failed;
    std::optional<ChildAnswer> answer; // Answered
    std::string failure;               // Failed: what went wrong, for "Conversion task failed: "
};

// Converts `source` in a new child, in `slot`, a slot of `child`'s conversions the caller took
// (conversion_turn.hpp), and waits at most `limit` for its answer; the slot is given back once the
// child has been reaped. A stop of `stop` (the caller went away, or cancelled) kills the child at
// once: Stopped.
ChildRun run_in_conversion_child(const ConversionChild& child, ConversionSlots::Slot slot, ChildWork work,
                                 const std::filesystem::path& source, std::chrono::milliseconds limit,
                                 const std::stop_token& stop = {});

// The time limit for `source`: `limit`, or the stall limit for a source the test hook stalls.
std::chrono::milliseconds conversion_time_limit(const ConversionChild& child, const std::filesystem::path& source,
                                                std::chrono::milliseconds limit);

// Kills every conversion child and refuses new ones, and ends the waits for a slot (the program is
// ending): their callers answer at once instead of keeping the program's end waiting.
void stop_conversion_children();

} // namespace ostrel::convert
