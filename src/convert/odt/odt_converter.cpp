/*
 * Runs one conversion from package to result: the title, content.xml and the list styles are read
 * first, then a single walk over the XML events gathers text, pictures and warnings. A failed
 * OSTREL_TRY step ends it with no partial result.
 */
#include "convert/odt/odt_converter.hpp"

#include "convert/odt/odt_events.hpp"
#include "convert/odt/odt_markdown_walk.hpp"
#include "convert/odt/odt_package.hpp"
#include "convert/office_xml/package_pictures.hpp"
#include "util/log.hpp"

namespace ostrel::convert {

namespace {

Result<void> check_cancel(const CancelFlag& cancel)
{
    // A null flag means that nobody can cancel.
    if (cancel && cancel->load(std::memory_order_relaxed))
        return fail("Conversion cancelled");
    return ok();
}

} // namespace

Result<ConversionResult> convert_odt(const ConverterInput& input)
{
    const ZipPackage package = OSTREL_TRY(ZipPackage::open(input.source_path));
    ConversionResult result;
    result.title = read_odt_title(package, input.fallback_title);
    OSTREL_TRY_VOID(check_cancel(input.cancel));
    const std::string content = OSTREL_TRY(read_odt_content_xml(package));
    OSTREL_TRY_VOID(check_cancel(input.cancel));

    // styles.xml goes in before the walk, so a list style of the same name in content.xml replaces
    // it.
    OdtMarkdownWalk walk(package);
    if (const auto styles = read_zip_text(package, "styles.xml"))
        walk.read_list_styles(*styles);
    PackagePictures pictures(input.source_path, package, [](std::string_view name) { return name.starts_with("Pictures/"); },
                             input.cancel);
    walk.read_pictures_ahead(pictures);
    XmlReader reader(content);
    if (const auto parse_error = feed_odt_events(reader, walk))
        log::get("ostrel_lib::convert::odt")->warn("XML parse error in ODT: {}", *parse_error);
    // Must come before warnings(): finish_markdown adds the embedded-objects note to the collector
    // that warnings() reads.
    result.markdown = walk.finish_markdown();
    result.source_format = "odt";
    result.source_path = input.source_path_text;
    result.warnings = walk.warnings();
    result.images = walk.take_images();
    return result;
}

} // namespace ostrel::convert
