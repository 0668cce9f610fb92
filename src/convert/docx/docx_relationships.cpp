/*
 * Reads a relationships part in a single pass into a map from relationship id to target, taking
 * elements by local name at whatever depth they stand and passing over those that lack an id or a
 * target.
 */
#include "convert/docx/docx_walker.hpp"

#include "convert/office_xml/xml_reader.hpp"
#include "util/log.hpp"

namespace ostrel::convert {

Relationships parse_relationships(std::optional<std::string_view> xml)
{
    Relationships relationships;
    if (!xml)
        return relationships;
    XmlReader reader(*xml);
    while (true) {
        const XmlEvent event = reader.next();
        if (event == XmlEvent::EndOfDocument)
            return relationships;
        if (event == XmlEvent::Error) {
            log::get("ostrel_lib::convert::docx")->warn("XML parse error in DOCX relationships: {}", reader.error_message());
            return relationships;
        }
        if ((event != XmlEvent::StartElement && event != XmlEvent::EmptyElement) ||
            local_name(reader.name()) != "Relationship")
            continue;
        auto id = attribute_value(reader, "Id");
        auto target = attribute_value(reader, "Target");
        if (!id || !target)
            continue;
        const auto mode = attribute_value(reader, "TargetMode");
        // A repeated id keeps the last target read. With no TargetMode the target counts as
        // internal, and hyperlink_target gives no URL for it.
        relationships[std::move(*id)] = RelationshipTarget{std::move(*target), mode && *mode == "External"};
    }
}

} // namespace ostrel::convert
