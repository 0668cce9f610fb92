#pragma once

// A pull reader over one XML document held in memory, on libxml2's xmlTextReader, as the office
// converters read their parts: start tags, empty-element tags (one event each), end tags and text.
//
// It is safe for documents from anywhere: nothing is fetched from the network, no DTD is loaded,
// no entity is expanded and no default attribute is added. Parser messages go to the reader (the
// last one is kept for the caller's log), never to standard error. White-space-only text counts as
// text and reaches the caller unchanged.
//
// Where this reader differs from a plain tokenizer, and what the converters accept of it:
// attribute values, the five predefined references and character references arrive decoded by
// libxml2 (so "&amp;" in an attribute reads "&"); a reference to an undefined entity such as
// "&nbsp;" is a parse error, not text that is kept; after a parse error the last piece of text
// buffered before the damage may be lost. A reference to an entity the document's own internal
// subset declares is given as text, as written ("&name;"), and never expanded.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct _xmlTextReader;

namespace ostrel::convert {

enum class XmlEvent {
    StartElement,
    EmptyElement, // <x/>: no EndElement follows
    EndElement,
    Text,         // character data, white space alone included
    CData,        // a CDATA section's content
    EndOfDocument,
    Error,        // the document is not well-formed; error_message() says why
};

class XmlReader {
public:
    // Reads `document`, which must outlive the reader. The text is taken as UTF-8.
    explicit XmlReader(std::string_view document);
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // The next event. After EndOfDocument or Error every further call gives the same again.
    XmlEvent next();

    // The qualified name (prefix, colon, local part) of the current element, for StartElement,
    // EmptyElement and EndElement.
    std::string_view name() const;

    // The character data of the current Text or CData event, valid until the next call of next().
    std::string_view text() const;

    // The parser's last message (without its line break) once next() has given Error.
    const std::string& error_message() const { return m_error; }

    // Walks the attributes of the current element in document order; `visit(qualified name,
    // value)` returns true to stop. Only valid on StartElement and EmptyElement.
    template <class Visit>
    void for_each_attribute(Visit&& visit);

    // Called by libxml2 with each of its messages.
    void keep_message(std::string message) { m_error = std::move(message); }

private:
    bool move_to_next_attribute(bool first);
    std::string_view current_name() const;
    std::string_view current_value() const;
    void move_to_element();

    _xmlTextReader* m_reader = nullptr;
    XmlEvent m_last = XmlEvent::EndOfDocument;
    bool m_done = false;
    std::string m_entity_text;
    std::string m_error;
};

template <class Visit>
void XmlReader::for_each_attribute(Visit&& visit)
{
    for (bool more = move_to_next_attribute(true); more; more = move_to_next_attribute(false)) {
        if (visit(current_name(), current_value()))
            break;
    }
    move_to_element();
}

// The text after the last ":" of a qualified name (the whole name when it has none).
std::string_view local_name(std::string_view qualified_name);

// The value of the current element's first attribute whose local name is exactly `wanted`, the
// prefix ignored; absent when there is none.
std::optional<std::string> attribute_value(XmlReader& reader, std::string_view wanted);

// An on/off property such as <w:b/> or <w:b w:val="0"/>: off exactly when "val", trimmed, is "0",
// "off" or "false"; on otherwise, also without "val".
bool toggle_value(XmlReader& reader);

} // namespace ostrel::convert
