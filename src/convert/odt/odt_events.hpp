#pragma once

// The event loop both ODT walks run over content.xml. Elements are matched by local name, exactly,
// whatever the prefix. A self-closing element is an element with nothing inside: it gets its start
// and then its end action, so a self-closing table cell is a cell (empty) and the text after it is
// not gathered into it, and no list, heading or table is left open by one.

#include <optional>
#include <string>
#include <string_view>

#include "convert/office_xml/xml_reader.hpp"

namespace ostrel::convert {

// Feeds every event of `reader` to `walk` (`start(local name, reader)`, `end(local name)`,
// `text(text)`); CDATA sections are not text here. Gives the parser's message when the document
// is not well-formed (everything before the fault has been fed).
template <class Walk>
std::optional<std::string> feed_odt_events(XmlReader& reader, Walk& walk)
{
    while (true) {
        switch (reader.next()) {
        case XmlEvent::StartElement:
            walk.start(local_name(reader.name()), reader);
            break;
        case XmlEvent::EmptyElement: {
            const std::string name(local_name(reader.name()));
            walk.start(name, reader);
            walk.end(name);
            break;
        }
        case XmlEvent::EndElement:
            walk.end(local_name(reader.name()));
            break;
        case XmlEvent::Text:
            walk.text(reader.text());
            break;
        case XmlEvent::CData:
            break;
        case XmlEvent::EndOfDocument:
            return std::nullopt;
        case XmlEvent::Error:
            return reader.error_message();
        }
    }
}

} // namespace ostrel::convert
