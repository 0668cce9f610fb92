/*
 * Reads a playbook's Markdown into a title, a description, header fields and a list of positions,
 * collecting errors and warnings instead of stopping at the first. The body is parsed as plain
 * CommonMark and its top-level blocks are walked in order through three states: before the title,
 * in the header, in a position. A list item is split into label and value, and the state decides
 * which labels count. Source lines are noted during the walk, so that the limit and markup checks,
 * which run once it is over, can still point at them.
 */
#include "playbook/parser.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include <unicode/uchar.h>

#include "documents/heading_anchor.hpp"
#include "filesystem/frontmatter_block.hpp"
#include "markdown/markdown.hpp"
#include "playbook/text_check.hpp"
#include "util/text_case.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::playbook {

namespace {

using markdown::Document;
using markdown::Node;
using markdown::NodeKind;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Splits at runs of white space and joins the pieces with single spaces (which also trims).
std::string normalise(std::string_view text)
{
    std::string out;
    std::size_t pos = 0;
    bool pending_space = false;
    while (pos < text.size()) {
        if (const std::size_t space = white_space_length_at(text, pos); space > 0) {
            // The space is only noted here and written before the next character, so white space
            // at either end leaves nothing: "  our \t side " gives "our side".
            pending_space = !out.empty();
            pos += space;
            continue;
        }
        if (pending_space) {
            out += ' ';
            pending_space = false;
        }
        const utf8::DecodedChar decoded = utf8::decode_at(text, pos);
        // Moves on by at least one byte even if the decoder reports a length of 0, since the loop
        // would otherwise never end. The bytes are copied as they are, not replaced.
        const std::size_t length = std::max<std::size_t>(decoded.length, 1);
        out.append(text.substr(pos, length));
        pos += length;
    }
    return out;
}

// The text of a heading or paragraph: its text, code and HTML leaves in order, a space for each
// line break; emphasis, links and images give the text inside them.
std::string flattened_text(const Document& document, const Node& block)
{
    std::string text;
    for (const Node& node : document.descendants(block)) {
        switch (node.kind) {
        case NodeKind::Text:
        case NodeKind::Code:
        case NodeKind::HtmlInline:
            text += node.text;
            break;
        case NodeKind::SoftBreak:
        case NodeKind::LineBreak:
            text += ' ';
            break;
        default:
            break;
        }
    }
    return text;
}

bool is_label_letter(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // U+00AA is the first alphabetic character above ASCII, so lower values are turned down
    // without asking ICU.
    return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// `value` is a view into the text given to split_label and must not outlive it; read_item holds
// the item while its fields are read. It is neither trimmed nor normalised yet.
struct LabelAndValue {
    std::string label; // normalised and lower-cased
    std::string_view value;
};

// "Label: value" at the first colon, when the label is letters and spaces only.
std::optional<LabelAndValue> split_label(std::string_view item_text)
{
    // Later colons belong to the value: "Note: see 4: term" gives the label "note" and the value "
    // see 4: term". An item that starts with a colon gets an empty label, which matches no field.
    const std::size_t colon = item_text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string label = normalise(item_text.substr(0, colon));
    for (std::size_t pos = 0; pos < label.size();) {
        const utf8::DecodedChar decoded = utf8::decode_at(label, pos);
        // The label is normalised by now, so a plain space is the one kind of white space left to
        // allow. A digit or punctuation mark means the item has no label: "Clause 4: term" is
        // turned down as a whole.
        if (!decoded.valid || (decoded.code_point != ' ' && !is_label_letter(decoded.code_point)))
            return std::nullopt;
        pos += decoded.length;
    }
    return LabelAndValue{unicode_lowercase(label), item_text.substr(colon + 1)};
}

enum class HeaderField : std::uint8_t { AgreementType, OurSide, GoverningLaw };
enum class PositionField : std::uint8_t { Required, Priority, Preferred, Acceptable, Unacceptable, ModelWording, Note, Source };

// English and Polish labels lead to the same field, so "Our side" followed by "Nasza strona"
// counts as a duplicate. The label must already be normalised and lower-cased.
std::optional<HeaderField> header_field(std::string_view label)
{
    if (label == "agreement type" || label == "typ umowy")
        return HeaderField::AgreementType;
    if (label == "our side" || label == "nasza strona")
        return HeaderField::OurSide;
    if (label == "governing law" || label == "prawo")
        return HeaderField::GoverningLaw;
    return std::nullopt;
}

// The name used for the field in diagnostics, the same whichever language the label was written
// in.
std::string_view header_field_name(HeaderField field)
{
    switch (field) {
    case HeaderField::AgreementType: return "agreement_type";
    case HeaderField::OurSide: return "our_side";
    case HeaderField::GoverningLaw: return "governing_law";
    }
    return "";
}

std::optional<PositionField> position_field(std::string_view label)
{
    // Labels match as a whole and in lower case. The last literal is split before "d" because a
    // hex escape takes in all hex digits that follow it, and "d" is one.
    static const std::pair<std::string_view, PositionField> kLabels[] = {
        {"required", PositionField::Required},           {"wymagana", PositionField::Required},
        {"priority", PositionField::Priority},           {"priorytet", PositionField::Priority},
        {"preferred", PositionField::Preferred},         {"preferowane", PositionField::Preferred},
        {"acceptable", PositionField::Acceptable},       {"dopuszczalne", PositionField::Acceptable},
        {"unacceptable", PositionField::Unacceptable},   {"nieakceptowalne", PositionField::Unacceptable},
        {"model wording", PositionField::ModelWording},  {"wzorcowe brzmienie", PositionField::ModelWording},
        {"note", PositionField::Note},                   {"notatka", PositionField::Note},
        {"source", PositionField::Source},               {"\xC5\xBAr\xC3\xB3" "d\xC5\x82o", PositionField::Source},
    };
    for (const auto& [text, field] : kLabels)
        if (label == text)
            return field;
    return std::nullopt;
}

std::string_view position_field_name(PositionField field)
{
    switch (field) {
    case PositionField::Required: return "required";
    case PositionField::Priority: return "priority";
    case PositionField::Preferred: return "preferred";
    case PositionField::Acceptable: return "acceptable";
    case PositionField::Unacceptable: return "unacceptable";
    case PositionField::ModelWording: return "model_wording";
    case PositionField::Note: return "note";
    case PositionField::Source: return "source";
    }
    return "";
}

// Expects lower-case text. No value means the wording is unknown or empty, which
// read_position_field reports as invalid.
std::optional<bool> required_value(std::string_view lowered)
{
    if (lowered == "yes" || lowered == "tak" || lowered == "true")
        return true;
    if (lowered == "no" || lowered == "nie" || lowered == "false")
        return false;
    return std::nullopt;
}

// The Polish word for medium is accepted with or without its accent; the other words must match
// exactly.
std::optional<Priority> priority_value(std::string_view lowered)
{
    if (lowered == "high" || lowered == "wysoki")
        return Priority::High;
    if (lowered == "medium" || lowered == "sredni" || lowered == "\xC5\x9Bredni")
        return Priority::Medium;
    if (lowered == "low" || lowered == "niski")
        return Priority::Low;
    return std::nullopt;
}

// A list item as the walk reads it: its text, its sub-bullets, and the lines of the blocks in it
// that are not read.
struct ListItem {
    std::uint32_t line = 0;
    std::string text;
    struct SubBullet {
        std::uint32_t line = 0;
        std::string text;
    };
    std::vector<SubBullet> sub_bullets;
    std::vector<std::uint32_t> unread_lines; // in file order
};

// Serves one text: run() moves the result out, so it is called once. The text is held as a view
// and must stay alive until then.
class PlaybookParser {
public:
    explicit PlaybookParser(std::string_view text) : m_text(text)
    {
        // Collected from front to back, so the offsets are in ascending order, which the binary
        // search in line_of needs.
        for (std::size_t pos = m_text.find('\n'); pos != std::string_view::npos; pos = m_text.find('\n', pos + 1))
            m_line_feeds.push_back(pos);
    }

    ParsedPlaybook run()
    {
        const BodyView body = body_with_offset(m_text);
        // Must be set before the walk: node offsets count from the start of the body, and line_of
        // adds this to get back to the whole text.
        m_body_offset = body.offset;
        const Document document = markdown::parse(body.body); // plain CommonMark: no extension
        // Visits top-level blocks alone; a list inside a block quote is not read, and the quote
        // gives one warning for its first line.
        for (const Node* block : document.children(document.root()))
            walk_block(document, *block);
        check_after_walk();
        return std::move(m_result);
    }

private:
    enum class State : std::uint8_t { BeforeTitle, Header, InPosition };

    std::uint32_t line_of(std::size_t body_offset) const
    {
        const std::size_t pos = m_body_offset + body_offset;
        const auto before = static_cast<std::size_t>(
            std::lower_bound(m_line_feeds.begin(), m_line_feeds.end(), pos) - m_line_feeds.begin());
        constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
        // Clamped before the cast, so that a huge count stops at the largest 32-bit number and
        // does not wrap.
        return static_cast<std::uint32_t>(std::min(before, kMax - 1) + 1);
    }

    std::optional<std::string> current_position_id() const
    {
        if (m_state != State::InPosition)
            return std::nullopt;
        // start_position adds the position before it sets this state, so there is a last element
        // to read.
        return m_result.positions.back().id;
    }

    void ignored(std::uint32_t line)
    {
        // The warning carries the id of the position the walk is in at this moment, so it has to
        // be raised before the state moves on.
        m_result.warnings.push_back({current_position_id(), DiagnosticKind::IgnoredLine, std::nullopt, line});
    }

    void error(std::optional<std::string> position_id, DiagnosticKind kind, std::string_view field,
               std::optional<std::uint32_t> line)
    {
        m_result.errors.push_back({std::move(position_id), kind, std::string(field), line});
    }

    void walk_block(const Document& document, const Node& block)
    {
        const std::uint32_t line = line_of(block.start);
        switch (block.kind) {
        case NodeKind::Heading: {
            const std::string text = flattened_text(document, block);
            // Made for each heading, even one that is then ignored, because the calls share
            // m_anchors; skipping one could change the ids of later positions.
            std::string anchor = documents::make_heading_anchor(text, m_anchors);
            if (block.level == 1)
                read_title(text, line);
            else if (block.level == 2)
                start_position(std::move(anchor), text, line);
            else
                ignored(line);
            return;
        }
        case NodeKind::Paragraph:
            // Paragraphs form the description between the title and the first position; anywhere
            // else at top level they give a warning. One that is empty once normalised is dropped
            // without a word.
            if (m_state == State::Header) {
                if (std::string paragraph = normalise(flattened_text(document, block)); !paragraph.empty())
                    m_description.push_back(std::move(paragraph));
            } else {
                ignored(line);
            }
            return;
        case NodeKind::List:
            for (const Node* item : document.children(block))
                read_item(read_list_item(document, *item));
            return;
        // A dividing line holds no content, so it passes without a warning.
        case NodeKind::ThematicBreak:
            return;
        default:
            ignored(line); // block quotes, code and HTML blocks
            return;
        }
    }

    void read_title(const std::string& text, std::uint32_t line)
    {
        // The first level 1 heading takes the name even if it turns out empty; a later one gives a
        // warning and does not replace it.
        if (m_name_taken) {
            ignored(line);
            return;
        }
        std::string_view rest = trim_white_space(text);
        constexpr std::string_view kPrefix = "playbook:";
        // The size test keeps the comparison within the text. Case is folded for ASCII letters
        // alone, which is enough for this prefix: "PLAYBOOK: Supply" gives the name "Supply", and
        // a title without the prefix is used whole.
        if (rest.size() >= kPrefix.size() &&
            std::equal(kPrefix.begin(), kPrefix.end(), rest.begin(), [](char want, char got) {
                return want == (got >= 'A' && got <= 'Z' ? static_cast<char>(got - 'A' + 'a') : got);
            }))
            rest.remove_prefix(kPrefix.size());
        m_result.name = normalise(rest);
        m_name_taken = true;
        m_title_line = line;
        // A title that comes after positions still gives the name, but the walk stays in the last
        // position, so the items below it are read as that position's fields.
        if (m_result.positions.empty())
            m_state = State::Header;
    }

    void start_position(std::string id, const std::string& text, std::uint32_t line)
    {
        Position position;
        position.id = std::move(id);
        position.title = normalise(text);
        m_result.positions.push_back(std::move(position));
        // Added together with the entry in m_result.positions: the two lists share one index,
        // which read_position_field and check_after_walk rely on.
        m_positions.push_back(PositionLines{line, {}});
        m_state = State::InPosition;
    }

    // The text of an item or sub-bullet: its paragraphs flattened and joined, a space between two
    // when neither side has white space at the seam. Other blocks are noted by their line.
    void gather_item(const Document& document, const Node& item, std::string& text,
                     std::vector<std::uint32_t>& unread, ListItem* sub_bullets_of)
    {
        for (const Node* child : document.children(item)) {
            if (child->kind == NodeKind::Paragraph) {
                const std::string paragraph = flattened_text(document, *child);
                // Skipped so that a blank paragraph does not add a stray separator.
                if (trim_white_space(paragraph).empty())
                    continue;
                if (!text.empty() && white_space_length_before(text, text.size()) == 0 &&
                    white_space_length_at(paragraph, 0) == 0)
                    text += ' ';
                text += paragraph;
            } else if (child->kind == NodeKind::List && sub_bullets_of) {
                for (const Node* sub : document.children(*child)) {
                    ListItem::SubBullet bullet{line_of(sub->start), {}};
                    // With null passed here, a list nested below a sub-bullet is not read: it
                    // falls to the last branch, and its line joins the unread lines of the outer
                    // item. This also ends the recursion after one level.
                    gather_item(document, *sub, bullet.text, unread, nullptr);
                    sub_bullets_of->sub_bullets.push_back(std::move(bullet));
                }
            } else {
                unread.push_back(line_of(child->start));
            }
        }
    }

    ListItem read_list_item(const Document& document, const Node& item)
    {
        ListItem read;
        read.line = line_of(item.start);
        gather_item(document, item, read.text, read.unread_lines, &read);
        return read;
    }

    void read_item(const ListItem& item)
    {
        for (std::uint32_t line : item.unread_lines)
            ignored(line);
        const auto ignore_sub_bullets = [&] {
            for (const ListItem::SubBullet& sub : item.sub_bullets)
                ignored(sub.line);
        };
        switch (m_state) {
        case State::BeforeTitle:
            ignored(item.line);
            ignore_sub_bullets();
            return;
        case State::Header: {
            // Header fields take their value from the item's own text, so sub-bullets are passed
            // over whether or not the label is known.
            ignore_sub_bullets();
            const auto split = split_label(item.text);
            const auto field = split ? header_field(split->label) : std::nullopt;
            if (!field) {
                ignored(item.line);
                return;
            }
            read_header_field(*field, split->value, item.line);
            return;
        }
        // Sub-bullets are part of the value here, so they give warnings only when the label is
        // unknown.
        case State::InPosition: {
            const auto split = split_label(item.text);
            const auto field = split ? position_field(split->label) : std::nullopt;
            if (!field) {
                ignored(item.line);
                ignore_sub_bullets();
                return;
            }
            read_position_field(*field, split->value, item);
            return;
        }
        }
    }

    void read_header_field(HeaderField field, std::string_view value, std::uint32_t line)
    {
        const std::string_view name = header_field_name(field);
        // The first occurrence wins. Its line is noted even when its value is empty, so a second
        // one is still a duplicate and does not fill the gap.
        if (m_header_lines.contains(field)) {
            error(std::nullopt, DiagnosticKind::DuplicateField, name, line);
            return;
        }
        m_header_lines[field] = line;
        std::string text = normalise(value);
        // A label with nothing after it is stored as absent and gives no error.
        std::optional<std::string> stored = text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
        // The conditional below yields the chosen member itself, not a copy, so the assignment
        // reaches the header. Its last arm takes whatever is not named before it, so a new
        // HeaderField needs an arm of its own.
        PlaybookHeader& header = m_result.header;
        (field == HeaderField::AgreementType ? header.agreement_type
         : field == HeaderField::OurSide     ? header.our_side
                                             : header.governing_law) = std::move(stored);
    }

    void read_position_field(PositionField field, std::string_view value, const ListItem& item)
    {
        Position& position = m_result.positions.back();
        PositionLines& lines = m_positions.back();
        const std::string_view name = position_field_name(field);
        if (lines.fields.contains(field)) {
            error(position.id, DiagnosticKind::DuplicateField, name, item.line);
            return;
        }
        lines.fields[field] = item.line;

        // The item's own text comes first, then its sub-bullets in order, blanks left out.
        // "Preferred: 30 days" with the sub-bullets "net" and "no fee" becomes "30 days; net; no
        // fee"; under "Acceptable" the same item gives three separate entries.
        std::vector<std::string> parts;
        if (std::string text = normalise(value); !text.empty())
            parts.push_back(std::move(text));
        for (const ListItem::SubBullet& sub : item.sub_bullets)
            if (std::string text = normalise(sub.text); !text.empty())
                parts.push_back(std::move(text));
        if (field == PositionField::Acceptable) {
            position.acceptable = std::move(parts);
            return;
        }
        std::string joined;
        for (const std::string& part : parts)
            joined += (joined.empty() ? "" : "; ") + part;
        const auto optional_text = [&]() -> std::optional<std::string> {
            if (joined.empty())
                return std::nullopt;
            return joined;
        };
        switch (field) {
        case PositionField::Required:
            // An unknown value gives an error and leaves the position's default in place, as it
            // does for the priority below.
            if (const auto required = required_value(unicode_lowercase(joined)))
                position.required = *required;
            else
                error(position.id, DiagnosticKind::InvalidValue, name, item.line);
            return;
        case PositionField::Priority:
            if (const auto priority = priority_value(unicode_lowercase(joined)))
                position.priority = *priority;
            else
                error(position.id, DiagnosticKind::InvalidValue, name, item.line);
            return;
        // Stored even when empty; check_after_walk reports an empty one as missing.
        case PositionField::Preferred: position.preferred = joined; return;
        case PositionField::Unacceptable: position.unacceptable = optional_text(); return;
        case PositionField::ModelWording: position.model_wording = optional_text(); return;
        case PositionField::Note: position.note = optional_text(); return;
        case PositionField::Source: position.source = optional_text(); return;
        // Already dealt with above the switch; it is listed so that the switch names each field.
        case PositionField::Acceptable: return;
        }
    }

    void text_check(std::optional<std::string> position_id, std::string_view text, std::size_t limit,
                    std::string_view field, std::optional<std::uint32_t> line)
    {
        // The limit itself is allowed. Both tests run, so one text can give two errors; that is
        // why the id is copied here and moved only in the second.
        if (character_count(text) > limit)
            error(position_id, DiagnosticKind::LimitExceeded, field, line);
        if (holds_markup(text))
            error(std::move(position_id), DiagnosticKind::MarkupNotAllowed, field, line);
    }

    void check_after_walk()
    {
        // Paragraphs are joined with a blank line between them, none before the first or after the
        // last.
        for (std::size_t idx = 0; idx < m_description.size(); ++idx)
            m_result.description += (idx ? "\n\n" : "") + m_description[idx];

        // The line is absent when there was no level 1 heading at all; for a heading such as "#
        // Playbook:" it points at that heading.
        if (m_result.name.empty())
            error(std::nullopt, DiagnosticKind::MissingTitle, "name", m_title_line);
        else
            text_check(std::nullopt, m_result.name, kMaxShortText, "name", m_title_line);

        const PlaybookHeader& header = m_result.header;
        const std::pair<const std::optional<std::string>*, HeaderField> header_values[] = {
            {&header.agreement_type, HeaderField::AgreementType},
            {&header.our_side, HeaderField::OurSide},
            {&header.governing_law, HeaderField::GoverningLaw},
        };
        // A value that is present was stored by read_header_field, which noted its line first, so
        // the lookup finds an entry and does not add one.
        for (const auto& [value, field] : header_values)
            if (*value)
                text_check(std::nullopt, **value, kMaxShortText, header_field_name(field), m_header_lines[field]);

        // Index kMaxPositions is the first position over the limit, and the error points at its
        // heading. The surplus positions stay in the result and are checked like the rest.
        if (m_result.positions.empty())
            error(std::nullopt, DiagnosticKind::NoPositions, "positions", std::nullopt);
        else if (m_result.positions.size() > kMaxPositions)
            error(std::nullopt, DiagnosticKind::LimitExceeded, "positions", m_positions[kMaxPositions].heading_line);

        for (std::size_t idx = 0; idx < m_result.positions.size(); ++idx) {
            const Position& position = m_result.positions[idx];
            const PositionLines& lines = m_positions[idx];
            const auto field_line = [&](PositionField field) -> std::optional<std::uint32_t> {
                const auto found = lines.fields.find(field);
                if (found == lines.fields.end())
                    return std::nullopt;
                return found->second;
            };
            text_check(position.id, position.title, kMaxShortText, "title", lines.heading_line);
            // Covers both a field that was never given and one left empty; the heading is used
            // because the field may have no line of its own.
            if (position.preferred.empty())
                error(position.id, DiagnosticKind::MissingPreferred, "preferred", lines.heading_line);
            else
                text_check(position.id, position.preferred, kMaxLongText, "preferred", field_line(PositionField::Preferred));
            // Entries share the line of their field, since the lines of sub-bullets are not kept
            // past the walk.
            for (const std::string& entry : position.acceptable)
                text_check(position.id, entry, kMaxLongText, "acceptable", field_line(PositionField::Acceptable));
            if (position.unacceptable)
                text_check(position.id, *position.unacceptable, kMaxLongText, "unacceptable",
                           field_line(PositionField::Unacceptable));
            // Model wording gets the markup test alone; no length limit is applied to it here.
            if (position.model_wording && holds_markup(*position.model_wording))
                error(position.id, DiagnosticKind::MarkupNotAllowed, "model_wording",
                      field_line(PositionField::ModelWording));
        }
    }

    struct PositionLines {
        std::uint32_t heading_line = 0;
        // Also serves as the record of which fields were seen, which is how a duplicate is
        // noticed.
        std::map<PositionField, std::uint32_t> fields;
    };

    std::string_view m_text;
    std::vector<std::size_t> m_line_feeds;
    std::size_t m_body_offset = 0;
    State m_state = State::BeforeTitle;
    bool m_name_taken = false;
    // Empty until a level 1 heading has been read.
    std::optional<std::uint32_t> m_title_line;
    std::vector<std::string> m_description;
    std::map<HeaderField, std::uint32_t> m_header_lines;
    std::vector<PositionLines> m_positions;
    documents::AnchorCounters m_anchors;
    ParsedPlaybook m_result;
};

} // namespace

ParsedPlaybook parse_playbook(std::string_view text)
{
    // Removed first, so that the mark does not stand in front of the first heading. It holds no
    // line feed, so line numbers still match the file.
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    return PlaybookParser(text).run();
}

} // namespace ostrel::playbook
