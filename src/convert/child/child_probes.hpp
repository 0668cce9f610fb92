#pragma once

// The test flavour's look at a confined conversion child from inside: given the request
// "probe\0<source>\0<path>\0<path>...", a child confined for converting <source> tries what it must
// not do (attach to its parent, read its memory, take its descriptors, signal it, make sockets,
// start a program, become dumpable again, read each <path>, create each <path> that ends in "+")
// and a few things it must still do (read the source, signal itself), and writes one line for each
// on its standard output: "<what>\t<how it ended>", the errno's name or "ok".

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::convert {

inline constexpr std::string_view kProbeWork = "probe";

// The report, one line a probe. `others`: the paths to read, or to create where they end in "+".
std::string run_child_probes(const std::filesystem::path& source, const std::vector<std::string>& others);

} // namespace ostrel::convert
