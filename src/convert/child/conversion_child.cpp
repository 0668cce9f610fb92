#include "convert/child/conversion_child.hpp"

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <libxml/parser.h>

#include <cerrno>

#include <filesystem>
#include <new>

#include "convert/child/child_allocator.hpp"
#include "convert/child/child_answer.hpp"
#include "convert/child/child_confinement.hpp"
#include "convert/child/child_heap.hpp"
#include "convert/child/child_probes.hpp"
#include "convert/dispatch/dispatch.hpp"
#include "convert/office_xml/zip_library.hpp"
#include "convert/pdf/pdf_reader.hpp"
#include "util/fd_write.hpp"
#include "util/log.hpp"
#include "util/text_case.hpp"

namespace ostrel::convert {

namespace {

auto conversion_logger() { return log::get("ostrel_lib::commands::convert"); }

bool write_to_stdout(std::string_view bytes)
{
    return static_cast<bool>(write_all(STDOUT_FILENO, bytes));
}

bool stalls(const std::filesystem::path& source, const std::optional<std::string>& marker)
{
    return marker && !marker->empty() && source.filename().native().find(*marker) != std::string::npos;
}

int convert_source(std::string_view work, const std::filesystem::path& source)
{
    bool written = false;
    if (work == kMarkdownWork) {
        auto result = convert_file_to_markdown(source, new_cancel_flag());
        written = result ? write_markdown_answer(*result, write_to_stdout)
                         : write_refusal_answer(result.error().message(), write_to_stdout);
    } else {
        auto html = convert_file_to_html_preview(source);
        written = html ? write_preview_answer(*html, write_to_stdout)
                       : write_refusal_answer(html.error().message(), write_to_stdout);
    }
    return written ? 0 : 1;
}

// What the converters would load at their first use, loaded while the child waits for its request:
// the PDF reader's module with poppler and its thirty libraries costs about as much as a short PDF's
// conversion, and the page renderer's brings twenty more. A child whose request is already there
// when it is ready skips this: its converter loads what it needs, and nothing else is loaded.
void load_converter_libraries()
{
    (void)load_pdf_reader();
    (void)load_pdf_renderer();
    (void)zip_library::open_zip_library();
    xmlInitParser();
    (void)unicode_lowercase("A");
}

// Whether standard input has its request already (or has ended), so reading it would not wait.
bool request_waiting()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&input, 1, 0);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

struct Request {
    std::string work;
    std::filesystem::path source;
    std::vector<std::string> probed; // a probe's paths (child_probes.hpp)
};

// "<work>\0<path>" on standard input, up to its end; with `probes`, also a probe's request.
std::optional<Request> read_request(bool probes)
{
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > kMaxRequestBytes)
            return std::nullopt;
    }
    const std::size_t split = bytes.find('\0');
    if (split == std::string::npos)
        return std::nullopt;
    Request request;
    request.work = bytes.substr(0, split);
    std::string path = bytes.substr(split + 1);
    if (probes && request.work == kProbeWork) {
        const std::size_t end = path.find('\0');
        for (std::size_t from = end; from != std::string::npos;) {
            const std::size_t next = path.find('\0', from + 1);
            request.probed.push_back(path.substr(from + 1, next == std::string::npos ? next : next - from - 1));
            from = next;
        }
        path.resize(std::min(end, path.size()));
    } else if (request.work != kMarkdownWork && request.work != kPreviewWork) {
        return std::nullopt;
    }
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    request.source = std::move(path);
    return request;
}

} // namespace

int run_conversion_child(const std::vector<std::string>& arguments, const std::optional<std::string>& stall_marker,
                         bool probes, bool traceable)
{
    // Every logger writes through one shared sink: its pattern is set through any of them.
    conversion_logger()->set_pattern("%l\t%n\t%v");
    if (!arguments.empty())
        return kChildUsageExit;
    if (auto prepared = prepare_conversion_child(traceable); !prepared)
        conversion_logger()->warn("conversion child: {}", prepared.error().message());
    // The program holds its allocator to two heaps and gives freed memory back early, for the
    // memory it keeps at rest (run_app.cpp); a child converts one file and ends. It runs with
    // mimalloc where it was started with it (child_allocator.hpp), else with glibc's allocator set
    // up for that (child_heap.hpp).
    const bool glibc_allocator = !set_up_mimalloc();
    if (glibc_allocator)
        prepare_child_allocator();
    if (!request_waiting())
        load_converter_libraries();
    const auto request = read_request(probes);
    if (!request)
        return kChildUsageExit;
    prctl(PR_SET_NAME, kWorkingChildName, 0, 0, 0);
    // The PDF reader's module, with poppler and its thirty libraries, is opened before the child
    // is confined, as a child started ahead opens it while it waits: it is the program's own code
    // and the system's, and the loader's hundreds of calls to find, map and bind them go through
    // neither the file rules nor the system call filter. Nothing of the file is read before the
    // confinement. Opened for the conversion that follows, its calls are bound as they are first
    // made: the libraries' thousands of others are never bound (a child started ahead, which has
    // the time, binds them all while it waits).
    const bool pdf_markdown = request->work == kMarkdownWork && lowercase_extension(request->source) == "pdf";
    if (pdf_markdown)
        (void)load_pdf_reader_for_first_use();
    const auto confined = confine_conversion_child(request->source, lowercase_extension(request->source) == "pdf",
                                                   load_converter_libraries);
    if (!confined) {
        // Nothing untrusted is read unconfined: the import is refused with the reason.
        conversion_logger()->error("conversion child: {}", confined.error().message());
        return write_refusal_answer(confined.error().message(), write_to_stdout) ? 0 : 1;
    }
    for (const std::string& lacking : *confined)
        conversion_logger()->warn("conversion child: {}", lacking);
    if (request->work == kProbeWork)
        return write_to_stdout(run_child_probes(request->source, request->probed)) ? 0 : 1;
    if (stalls(request->source, stall_marker))
        for (;;)
            pause();
    // A PDF's heaps are set aside once the child has its request: a child waiting for one holds
    // only what it has loaded.
    if (glibc_allocator && pdf_markdown)
        set_heaps_aside();
    try {
        // Once its answer is written the child ends at once: what the conversion leaves, and the
        // clean-up at exit of the program and of poppler's thirty libraries, goes with the process.
        // Nothing is left to write: the answer went out through its file descriptor, and the log
        // writes every line as it comes.
        _exit(convert_source(request->work, request->source));
    } catch (const std::bad_alloc&) {
        _exit(kChildOutOfMemoryExit);
    } catch (const std::exception& error) {
        conversion_logger()->error("conversion child: {}", error.what());
        return kChildFailedExit;
    }
}

} // namespace ostrel::convert
