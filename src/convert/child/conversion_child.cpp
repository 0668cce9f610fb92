#include "convert/child/conversion_child.hpp"

#include <unistd.h>

#include <filesystem>
#include <new>

#include "convert/child/child_answer.hpp"
#include "convert/child/child_confinement.hpp"
#include "convert/dispatch/dispatch.hpp"
#include "util/fd_write.hpp"
#include "util/log.hpp"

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

} // namespace

int run_conversion_child(const std::vector<std::string>& arguments, const std::optional<std::string>& stall_marker)
{
    // Every logger writes through one shared sink: its pattern is set through any of them.
    conversion_logger()->set_pattern("%l\t%n\t%v");
    if (arguments.size() != 2 || (arguments[0] != kMarkdownWork && arguments[0] != kPreviewWork))
        return kChildUsageExit;
    if (auto confined = confine_conversion_child(); !confined)
        conversion_logger()->warn("conversion child: the network could not be closed: {}", confined.error().message());
    const std::filesystem::path source(arguments[1]);
    if (stalls(source, stall_marker))
        for (;;)
            pause();
    try {
        return convert_source(arguments[0], source);
    } catch (const std::bad_alloc&) {
        _exit(kChildOutOfMemoryExit);
    } catch (const std::exception& error) {
        conversion_logger()->error("conversion child: {}", error.what());
        return kChildFailedExit;
    }
}

} // namespace ostrel::convert
