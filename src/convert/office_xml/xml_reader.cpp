/*
 * Drives libxml2's pull parser and reduces its node types to the few events the converters handle.
 * Each call of next() moves one cursor, and the name, text and attribute functions read whatever
 * node that cursor stands on. An attribute walk moves the same cursor and has to bring it back to
 * the element. Parser errors arrive through a callback during the read and are stored in the
 * reader, where next() finds them when the read fails.
 */
#include "convert/office_xml/xml_reader.hpp"

#include <mutex>

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include "convert/office_xml/office_text.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

// The parser's global tables are set up once, before the first reader of any thread.
void init_libxml2_once()
{
    static std::once_flag once;
    // Threads that arrive while the first is still initialising wait here until it has finished.
    std::call_once(once, [] { xmlInitParser(); });
}

// `context` is the XmlReader registered in the constructor. A later error replaces an earlier one.
void take_message(void* context, xmlErrorPtr error)
{
    // Warnings (a namespace URI that is not absolute, say) do not end a walk; only errors are kept.
    if (error == nullptr || error->message == nullptr || error->level < XML_ERR_ERROR)
        return;
    // Copied, since the error structure belongs to libxml2, and trimmed so that the line number
    // lands on the same line as the message.
    std::string message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    if (error->line > 0)
        message += " (line " + std::to_string(error->line) + ")";
    static_cast<XmlReader*>(context)->keep_message(std::move(message));
}

std::string_view view_of(const xmlChar* text)
{
    // A string_view must not be built from a null pointer, so null becomes an empty view.
    // Otherwise the view borrows libxml2's memory and copies nothing.
    return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

} // namespace

XmlReader::XmlReader(std::string_view document)
{
    init_libxml2_once();
    // XML_PARSE_NONET and nothing else: no NOENT (entities stay unexpanded), no DTDLOAD and no
    // DTDATTR (no DTD is read, no default attribute added), no HUGE (libxml2's limits on text node
    // size and nesting depth stay on).
    m_reader = xmlReaderForMemory(document.data(), static_cast<int>(std::min<std::size_t>(document.size(), INT32_MAX)),
                                  nullptr, "UTF-8", XML_PARSE_NONET);
    // The constructor does not throw here; the first next() reports this message as Error.
    if (m_reader == nullptr) {
        m_error = "the XML reader could not be started";
        return;
    }
    // libxml2 keeps the raw `this`, so the object must stay at its address; the deleted copy
    // operations ensure that.
    xmlTextReaderSetStructuredErrorHandler(m_reader, take_message, this);
}

XmlReader::~XmlReader()
{
    if (m_reader != nullptr)
        xmlFreeTextReader(m_reader);
}

XmlEvent XmlReader::next()
{
    // Once the end or an error is reached, the parser is not called again and the same event is
    // repeated.
    if (m_done)
        return m_last;
    if (m_reader == nullptr) {
        m_done = true;
        return m_last = XmlEvent::Error;
    }
    while (true) {
        const int status = xmlTextReaderRead(m_reader);
        if (status == 0) {
            m_done = true;
            return m_last = XmlEvent::EndOfDocument;
        }
        if (status < 0) {
            // The callback normally has left a more exact message by now; this one only fills the
            // gap.
            if (m_error.empty())
                m_error = "the document is not well-formed";
            m_done = true;
            return m_last = XmlEvent::Error;
        }
        switch (xmlTextReaderNodeType(m_reader)) {
        case XML_READER_TYPE_ELEMENT:
            // libxml2 reports no end node for <x/>, so a caller tracking depth needs the separate
            // event. <x></x> gives StartElement, then EndElement.
            return m_last = xmlTextReaderIsEmptyElement(m_reader) == 1 ? XmlEvent::EmptyElement : XmlEvent::StartElement;
        case XML_READER_TYPE_END_ELEMENT:
            return m_last = XmlEvent::EndElement;
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            return m_last = XmlEvent::Text;
        case XML_READER_TYPE_CDATA:
            return m_last = XmlEvent::CData;
        case XML_READER_TYPE_ENTITY_REFERENCE:
            // Only an entity of the document's own internal subset gets here; it is not expanded.
            m_entity_text = resolve_entity_reference(view_of(xmlTextReaderConstName(m_reader)));
            return m_last = XmlEvent::Text;
        default:
            continue; // comments, processing instructions, the document type
        }
    }
}

std::string_view XmlReader::name() const
{
    return current_name();
}

std::string_view XmlReader::text() const
{
    // A reference node has no value of its own, so its text comes from the member next() filled.
    if (m_reader != nullptr && xmlTextReaderNodeType(m_reader) == XML_READER_TYPE_ENTITY_REFERENCE)
        return m_entity_text;
    return current_value();
}

bool XmlReader::move_to_next_attribute(bool first)
{
    if (m_reader == nullptr)
        return false;
    // Both "no more attributes" (0) and a failure (-1) end the walk.
    return (first ? xmlTextReaderMoveToFirstAttribute(m_reader) : xmlTextReaderMoveToNextAttribute(m_reader)) == 1;
}

std::string_view XmlReader::current_name() const
{
    return m_reader == nullptr ? std::string_view() : view_of(xmlTextReaderConstName(m_reader));
}

std::string_view XmlReader::current_value() const
{
    return m_reader == nullptr ? std::string_view() : view_of(xmlTextReaderConstValue(m_reader));
}

// Without this step name() would give an attribute's name after a walk that stopped on one.
void XmlReader::move_to_element()
{
    if (m_reader != nullptr)
        xmlTextReaderMoveToElement(m_reader);
}

std::string_view local_name(std::string_view qualified_name)
{
    // "w:val" gives "val"; a name without a colon comes back whole.
    const std::size_t colon = qualified_name.rfind(':');
    return colon == std::string_view::npos ? qualified_name : qualified_name.substr(colon + 1);
}

std::optional<std::string> attribute_value(XmlReader& reader, std::string_view wanted)
{
    std::optional<std::string> found;
    reader.for_each_attribute([&](std::string_view name, std::string_view value) {
        if (local_name(name) != wanted)
            return false;
        // Copied because the view borrows the reader's memory and the cursor moves on.
        found = std::string(value);
        return true;
    });
    return found;
}

bool toggle_value(XmlReader& reader)
{
    const auto value = attribute_value(reader, "val");
    if (!value)
        return true;
    const std::string_view trimmed = trim_white_space(*value);
    // The comparison is case-sensitive: " 0 " is off, but "False" and an empty value are on.
    return trimmed != "0" && trimmed != "off" && trimmed != "false";
}

} // namespace ostrel::convert
