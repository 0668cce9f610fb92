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

// "<work>\0<path>" on standard input, up to its end.
std::optional<std::pair<std::string, std::filesystem::path>> read_request()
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
    std::string work = bytes.substr(0, split);
    std::string path = bytes.substr(split + 1);
    if ((work != kMarkdownWork && work != kPreviewWork) || path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    return std::make_pair(std::move(work), std::filesystem::path(std::move(path)));
}

} // namespace

int run_conversion_child(const std::vector<std::string>& arguments, const std::optional<std::string>& stall_marker)
{
    // Every logger writes through one shared sink: its pattern is set through any of them.
    conversion_logger()->set_pattern("%l\t%n\t%v");
    if (!arguments.empty())
        return kChildUsageExit;
    // The program holds its allocator to two heaps and gives freed memory back early, for the
    // memory it keeps at rest (run_app.cpp); a child converts one file and ends. It runs with
    // mimalloc where it was started with it (child_allocator.hpp), else with glibc's allocator set
    // up for that (child_heap.hpp).
    const bool glibc_allocator = !set_up_mimalloc();
    if (glibc_allocator)
        prepare_child_allocator();
    if (auto confined = confine_conversion_child(); !confined)
        conversion_logger()->warn("conversion child: the network could not be closed: {}", confined.error().message());
    if (!request_waiting())
        load_converter_libraries();
    const auto request = read_request();
    if (!request)
        return kChildUsageExit;
    prctl(PR_SET_NAME, kWorkingChildName, 0, 0, 0);
    const auto& [work, source] = *request;
    if (stalls(source, stall_marker))
        for (;;)
            pause();
    // A PDF's heaps are set aside once the child has its request: a child waiting for one holds
    // only what it has loaded.
    if (glibc_allocator && work == kMarkdownWork && lowercase_extension(source) == "pdf")
        set_heaps_aside();
    try {
        // Once its answer is written the child ends at once: what the conversion leaves, and the
        // clean-up at exit of the program and of poppler's thirty libraries, goes with the process.
        // Nothing is left to write: the answer went out through its file descriptor, and the log
        // writes every line as it comes.
        _exit(convert_source(work, source));
    } catch (const std::bad_alloc&) {
        _exit(kChildOutOfMemoryExit);
    } catch (const std::exception& error) {
        conversion_logger()->error("conversion child: {}", error.what());
        return kChildFailedExit;
    }
}

} // namespace ostrel::convert
