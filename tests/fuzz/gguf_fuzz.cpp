// Fuzz target for the GGUF header parser. For any input the parse ends with a header, a request
// for more bytes or an error, never a crash, a hang or unbounded memory (the sanitizers and
// -rss_limit_mb watch that); and it is consistent with itself:
// - a request for more names more bytes than were given;
// - a parse that completed or failed does the same on the same bytes with any tail added, since
//   the parser never looks beyond the bytes it needed;
// - a completed header has an architecture.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "models/gguf_header.hpp"

using namespace ostrel;
using namespace ostrel::models;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    GgufParse parsed = parse_gguf_header(bytes);
    if (const auto* more = std::get_if<GgufNeedsMore>(&parsed)) {
        if (more->bytes <= size)
            std::abort();
        return 0;
    }
    if (const auto* info = std::get_if<GgufHeaderInfo>(&parsed); info && info->architecture.empty())
        std::abort();
    std::string longer(bytes);
    longer.append("\x01\xff tail", 7);
    if (parse_gguf_header(longer) != parsed)
        std::abort();
    return 0;
}
