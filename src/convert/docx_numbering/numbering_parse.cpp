/*
 * Fills `DocxNumbering` from the XML parts in one forward pass each. `read_part` passes tags to a
 * handler, which remembers the element it is inside and files what it reads under that element's
 * id. Instances, abstract numberings and styles are entered at their start tag, while a numbering
 * level is collected aside and stored at its end tag. Links between the parts are kept as plain
 * ids and followed only when a paragraph is resolved, so both parts have to be read before that.
 */
#include "convert/docx_numbering/docx_numbering.hpp"

#include "convert/office_xml/office_text.hpp"
#include "convert/office_xml/xml_reader.hpp"
#include "util/log.hpp"

namespace ostrel::convert {

namespace {

const char* const kLogTarget = "ostrel_lib::convert::docx_numbering";

// Compares the exact spelling. An unknown name is no error: the level still counts and its numbers
// are written in digits.
NumberFormat format_of(std::string_view num_fmt)
{
    static const std::pair<std::string_view, NumberFormat> kFormats[] = {
        {"decimal", NumberFormat::Decimal},         {"decimalZero", NumberFormat::DecimalZero},
        {"lowerLetter", NumberFormat::LowerLetter}, {"upperLetter", NumberFormat::UpperLetter},
        {"lowerRoman", NumberFormat::LowerRoman},   {"upperRoman", NumberFormat::UpperRoman},
        {"bullet", NumberFormat::Bullet},           {"none", NumberFormat::NoMarker},
    };
    for (const auto& [name, format] : kFormats)
        if (name == num_fmt)
            return format;
    return NumberFormat::Unsupported;
}

// A level index that is absent, unreadable or above 255 becomes 0, so the definition lands on the
// first level instead of being dropped.
std::uint8_t u8_attribute_or_zero(XmlReader& reader, std::string_view name)
{
    const auto value = attribute_value(reader, name);
    return value ? parse_u8_value(*value).value_or(0) : 0;
}

// Tracks the open elements of the numbering part. The same "lvl" element occurs in an abstract
// numbering and in an override, and this state decides which of them receives it.
struct NumberingReader {
    DocxNumbering& numbering;
    // The level being read, with its ilvl. It belongs to no list until `on_end` moves it into one.
    std::optional<std::pair<std::uint8_t, NumberingLevel>> level;
    std::optional<std::string> abstract_id;
    std::optional<std::string> instance_id;
    bool in_override = false;
    // Means something only while `in_override` is true; 0 outside an override is also a valid
    // level.
    std::uint8_t override_ilvl = 0;

    NumberingInstance* current_instance()
    {
        if (!instance_id)
            return nullptr;
        auto found = numbering.instances.find(*instance_id);
        return found == numbering.instances.end() ? nullptr : &found->second;
    }
    // Looks the entry up by id and level on each call, so no pointer into the maps is held between
    // tags. Null when no instance is open or the override was never entered.
    LevelOverride* current_override()
    {
        NumberingInstance* instance = current_instance();
        if (instance == nullptr)
            return nullptr;
        auto found = instance->overrides.find(override_ilvl);
        return found == instance->overrides.end() ? nullptr : &found->second;
    }

    void on_start(std::string_view name, XmlReader& reader)
    {
        if (name == "num") {
            instance_id = attribute_value(reader, "numId").value_or("");
            // A repeated id keeps the entry already there, and what follows is added to it or
            // overwrites single values.
            numbering.instances.try_emplace(*instance_id);
        } else if (name == "abstractNumId") {
            if (NumberingInstance* instance = current_instance())
                instance->abstract_num_id = attribute_value(reader, "val").value_or("");
        } else if (name == "lvlOverride") {
            in_override = true;
            override_ilvl = u8_attribute_or_zero(reader, "ilvl");
            if (NumberingInstance* instance = current_instance())
                instance->overrides.try_emplace(override_ilvl);
        } else if (name == "startOverride") {
            // Outside an override `override_ilvl` is 0, so without this check a stray element
            // could change the start of level 0.
            if (!in_override)
                return;
            if (LevelOverride* override_entry = current_override()) {
                const auto value = attribute_value(reader, "val");
                // An unreadable value clears the override, and the list then goes on counting as
                // if it had none.
                override_entry->start_override = value ? parse_u32_value(*value) : std::nullopt;
            }
        } else if (name == "abstractNum") {
            abstract_id = attribute_value(reader, "abstractNumId").value_or("");
            numbering.abstract_numberings.try_emplace(*abstract_id);
        } else if (name == "numStyleLink") {
            if (abstract_id)
                numbering.abstract_numberings[*abstract_id].num_style_link = attribute_value(reader, "val");
        } else if (name == "lvl") {
            // Begins with the defaults, which stay for each property the level doesn't mention,
            // and drops a level still open.
            level.emplace(u8_attribute_or_zero(reader, "ilvl"), NumberingLevel{});
        } else if (level) {
            // Comes last, so that property names count only while a level is open; elsewhere they
            // are ignored.
            on_level_property(name, reader, level->second);
        }
    }

    static void on_level_property(std::string_view name, XmlReader& reader, NumberingLevel& level)
    {
        if (name == "start") {
            const auto value = attribute_value(reader, "val");
            // An unreadable start keeps the value held so far, 1 for a fresh level.
            if (value)
                level.start = parse_u32_value(*value).value_or(level.start);
        } else if (name == "numFmt") {
            // A "numFmt" without a value becomes an empty name and thus Unsupported, unlike a
            // level with no such element, which stays decimal. The raw name is kept for the
            // warning text.
            level.num_fmt = attribute_value(reader, "val").value_or("");
            level.format = format_of(level.num_fmt);
        } else if (name == "lvlText") {
            // Without a value the template is empty and so is the marker; the default "%1." stays
            // only when the element is absent.
            level.lvl_text = attribute_value(reader, "val").value_or("");
        } else if (name == "lvlRestart") {
            const auto value = attribute_value(reader, "val");
            // Absent and 0 differ: absent restarts the level after any shallower paragraph, 0
            // never does. An unreadable value counts as absent.
            level.restart = value ? parse_u8_value(*value) : std::nullopt;
        } else if (name == "isLgl") {
            level.is_legal = toggle_value(reader);
        } else if (name == "pStyle") {
            level.p_style = attribute_value(reader, "val");
        }
    }

    void on_end(std::string_view name)
    {
        if (name == "lvl") {
            if (!level)
                return;
            // Moved out and cleared first, so the level is closed even when no list below takes
            // it.
            auto [ilvl, finished] = std::move(*level);
            level.reset();
            // Asked before `abstract_id`, so a level inside an override goes to the instance alone
            // and leaves the abstract numbering shared by other instances unchanged.
            if (in_override) {
                if (LevelOverride* override_entry = current_override())
                    override_entry->level = std::move(finished);
            } else if (abstract_id) {
                auto found = numbering.abstract_numberings.find(*abstract_id);
                // A second definition of the same ilvl replaces the first one whole.
                if (found != numbering.abstract_numberings.end())
                    found->second.levels[ilvl] = std::move(finished);
            }
        } else if (name == "lvlOverride") {
            in_override = false;
            override_ilvl = 0;
        } else if (name == "abstractNum") {
            abstract_id.reset();
        } else if (name == "num") {
            instance_id.reset();
        }
    }
};

// Collects names, bases and numbering of the styles. A style's numId and ilvl are taken only
// inside its paragraph properties; the name and base are taken anywhere in the style. Paragraph
// properties outside a style are ignored because `style_id` is absent there.
struct StylesReader {
    DocxNumbering& numbering;
    std::optional<std::string> style_id;
    bool in_ppr = false;

    void on_start(std::string_view name, XmlReader& reader)
    {
        if (name == "style") {
            style_id = attribute_value(reader, "styleId").value_or("");
            numbering.styles.try_emplace(*style_id);
        } else if (name == "pPr") {
            in_ppr = true;
        } else if (style_id) {
            // The entry exists since the style's start tag, so this finds it and adds nothing. A
            // repeated property overwrites the earlier one.
            StyleInfo& style = numbering.styles[*style_id];
            if (name == "name")
                style.name = attribute_value(reader, "val");
            else if (name == "basedOn")
                style.based_on = attribute_value(reader, "val");
            else if (in_ppr && name == "numId")
                style.num_id = attribute_value(reader, "val");
            else if (in_ppr && name == "ilvl") {
                const auto value = attribute_value(reader, "val");
                // Left absent when unreadable; `numbering_for_paragraph` then takes level 0 if the
                // list names no level for the style.
                style.ilvl = value ? parse_u8_value(*value) : std::nullopt;
            }
        }
    }

    void on_end(std::string_view name)
    {
        if (name == "pPr")
            in_ppr = false;
        else if (name == "style")
            style_id.reset();
    }
};

// Start and empty tags go to on_start alike, and only real end tags to on_end: an empty <w:lvl/>
// or <w:num/> stays open until the next one of its kind replaces it, as the part's rules have it.
template <class Handler>
void read_part(std::string_view xml, Handler& handler, std::string_view error_prefix)
{
    XmlReader reader(xml);
    while (true) {
        const XmlEvent event = reader.next();
        if (event == XmlEvent::StartElement || event == XmlEvent::EmptyElement) {
            handler.on_start(local_name(reader.name()), reader);
        } else if (event == XmlEvent::EndElement) {
            handler.on_end(local_name(reader.name()));
        } else if (event == XmlEvent::EndOfDocument) {
            return;
        } else if (event == XmlEvent::Error) {
            // Everything already stored stays. A level still open at this point is lost, since
            // only its end tag would have stored it.
            log::get(kLogTarget)->warn("{}{}", error_prefix, reader.error_message());
            return;
        }
    }
}

} // namespace

std::optional<std::uint8_t> parse_u8_value(std::string_view text)
{
    const auto value = parse_u32_value(text);
    // Checked before the cast, which would turn 256 into 0 and so into a valid level.
    if (!value || *value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

void read_numbering_part(DocxNumbering& numbering, std::string_view numbering_xml)
{
    // The tracking state lasts for one part; only `numbering` carries over to the next.
    NumberingReader reader{numbering};
    read_part(numbering_xml, reader, "XML parse error in DOCX numbering.xml: ");
}

void read_styles_part(DocxNumbering& numbering, std::string_view styles_xml)
{
    StylesReader reader{numbering};
    read_part(styles_xml, reader, "XML parse error in DOCX styles.xml: ");
}

DocxNumbering parse_docx_numbering(std::optional<std::string_view> numbering_xml, std::optional<std::string_view> styles_xml)
{
    DocxNumbering numbering;
    if (numbering_xml)
        read_numbering_part(numbering, *numbering_xml);
    if (styles_xml)
        read_styles_part(numbering, *styles_xml);
    return numbering;
}

} // namespace ostrel::convert
