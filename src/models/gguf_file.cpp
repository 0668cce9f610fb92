// read_gguf_header: the header of a local file, read in growing windows.

#include <cerrno>
#include <unistd.h>

#include <algorithm>

#include "models/gguf_header.hpp"
#include "models/regular_file.hpp"
#include "util/os_error.hpp"
#include "util/str_cat.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::models {

namespace {

// Appends bytes from the file until `buffer` holds `window` bytes or the file ends.
Result<void> fill_to(int fd, std::string& buffer, std::uint64_t window)
{
    std::size_t filled = buffer.size();
    buffer.resize(window);
    while (filled < window) {
        const ssize_t got = ::pread(fd, buffer.data() + filled, window - filled, static_cast<off_t>(filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            buffer.resize(filled);
            return fail(os_error(error));
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    buffer.resize(filled);
    return ok();
}

} // namespace

Result<GgufHeaderInfo> read_gguf_header(const std::filesystem::path& path)
{
    const std::string shown = path.string();
    UniqueFd fd(OSTREL_TRY_CTX(open_regular_file(path), "opening GGUF ", shown));
    // Each window adds only the bytes still missing to what was read before; the parser sees the
    // file's leading bytes in order either way.
    std::string buffer;
    std::uint64_t window = kGgufFirstWindow;
    while (window <= kGgufMaxWindow) {
        if (auto filled = fill_to(fd.get(), buffer, window); !filled)
            return fail("reading GGUF header from ", shown, ": ", filled.error().message());
        GgufParse parsed = parse_gguf_header(buffer);
        if (auto* info = std::get_if<GgufHeaderInfo>(&parsed))
            return std::move(*info);
        if (auto* error = std::get_if<Error>(&parsed))
            return fail("invalid GGUF header for ", shown, ": ", error->message());
        const std::uint64_t needed = std::get<GgufNeedsMore>(parsed).bytes;
        if (buffer.size() < window)
            return fail("GGUF header for ", shown, " is incomplete: needs ", needed, " bytes but the file has only ",
                        buffer.size());
        window = std::max(window + kGgufFirstWindow, needed);
    }
    return fail("GGUF header for ", shown, " exceeds ", kGgufMaxWindow >> 20, " MiB without completing");
}

} // namespace ostrel::models
