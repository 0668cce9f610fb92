/*
 * Turns an ODT file into one HTML page. The package is opened, content.xml is read and checked,
 * its events drive the preview walk, and the walk's body is set between a fixed head and the
 * closing tags. Failing to open the package or to read content.xml returns the error, while a
 * fault in the XML still gives a page.
 */
#include "convert/odt/odt_converter.hpp"
#include "convert/odt/odt_events.hpp"
#include "convert/odt/odt_package.hpp"
#include "convert/odt/odt_preview_walk.hpp"
#include "util/html_text_escape.hpp"

namespace ostrel::convert {

namespace {

constexpr std::string_view kOdtPreviewHead =
    "<!DOCTYPE html>\n"
    "<html>\n"
    "<head><meta charset=\"utf-8\">\n"
    "<style>\n"
    "  body { font-family: -apple-system, system-ui, sans-serif; padding: 2em; line-height: 1.6;\n"
    "         color: #d4d4d4; background: #1e1e1e; max-width: 800px; margin: 0 auto; }\n"
    "  h1, h2, h3, h4, h5, h6 { margin: 1em 0 0.5em; }\n"
    "  p { margin: 0.5em 0; }\n"
    "  table { border-collapse: collapse; margin: 1em 0; }\n"
    "  td, th { border: 1px solid #555; padding: 0.4em 0.8em; }\n"
    "  ul, ol { margin: 0.5em 0; padding-left: 2em; }\n"
    "</style>\n"
    "</head>\n"
    "<body>";

} // namespace

std::string escape_preview_html(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        // The vertical tab is the walk's line break mark. Each piece around it is escaped on its
        // own and the tag is added afterwards, so the tag stays markup: "a\vb" gives "a<br>b".
        const std::size_t mark = text.find('\v', start);
        append_html_escaped(out, text.substr(start, mark - start)); // to the end when there is no mark
        if (mark == std::string_view::npos)
            return out;
        out += "<br>";
        start = mark + 1;
    }
}

Result<std::string> odt_to_html_preview(const std::filesystem::path& path)
{
    const ZipPackage package = OSTREL_TRY(ZipPackage::open(path));
    const std::string content = OSTREL_TRY(read_odt_content_xml(package));
    OdtPreviewWalk walk;
    XmlReader reader(content);
    // A malformed document ends the walk silently: the page shows what came before the fault.
    (void)feed_odt_events(reader, walk);
    return str_cat(kOdtPreviewHead, walk.take_body(), "</body>\n</html>");
}

} // namespace ostrel::convert
