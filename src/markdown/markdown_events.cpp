// The event stream: one walk of the tree that gathers runs of text nodes, rewrites each run by the
// inline passes (wiki links, superscript), and applies the block passes (block-quote kinds,
// definition markers, tight-list paragraphs) from what was emitted just before.

#include "markdown/markdown_events.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "util/white_space.hpp"

namespace ostrel::markdown {
namespace {

// Compares the bytes directly, whatever the locale, so no byte of a multi-byte UTF-8 character
// counts as white space.
bool is_ascii_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// "[[target]]" becomes "target" and "[[target|label]]" becomes "label"; the brackets must close
// on the same run, with no bracket or line end inside.
std::string rewrite_wiki_links(std::string text)
{
    if (text.find("[[") == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find("[[", pos);
        if (open == std::string::npos)
            break;
        const std::size_t inner = open + 2;
        std::size_t close = inner;
        while (close < text.size() && text[close] != ']' && text[close] != '[' && text[close] != '\n')
            ++close;
        // Both closing brackets must lie within the text and the target must not be empty.
        // Otherwise the "[[" is copied as it stands and the search goes on right behind it, so
        // `pos` always advances.
        if (close + 1 >= text.size() || text[close] != ']' || text[close + 1] != ']' || close == inner) {
            out.append(text, pos, inner - pos);
            pos = inner;
            continue;
        }
        out.append(text, pos, open - pos);
        const std::string_view link(text.data() + inner, close - inner);
        const std::size_t bar = link.find('|');
        // In "see [[a|b]]!" the link is "a|b" and the bar is at 1, which leaves "b" and gives "see
        // b!". An empty label, as in "[[a|]]", falls back to the target "a".
        std::string_view shown = bar == std::string_view::npos ? link : link.substr(bar + 1);
        if (shown.empty())
            shown = link.substr(0, bar);
        out.append(shown);
        pos = close + 2;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

// "^x^" becomes "x" when x is not empty and holds no white space and no caret.
std::string rewrite_superscript(std::string text)
{
    if (text.find('^') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('^', pos);
        if (open == std::string::npos)
            break;
        std::size_t close = open + 1;
        while (close < text.size() && text[close] != '^' && !is_ascii_space(text[close]))
            ++close;
        // A caret without a partner stays literal and only that one is passed over, so the next
        // caret may still open a pair: "a^b c^d^" becomes "a^b cd".
        if (close >= text.size() || text[close] != '^' || close == open + 1) {
            out.append(text, pos, open + 1 - pos);
            pos = open + 1;
            continue;
        }
        out.append(text, pos, open - pos);
        out.append(text, open + 1, close - open - 1);
        pos = close + 1;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

// The kind of a block-quote marker line ("[!NOTE]" gives "note"), or empty.
std::string quote_kind(std::string_view text)
{
    text = trim_white_space(text);
    // Four bytes are the least that hold "[!", one letter and "]".
    if (text.size() < 4 || text.substr(0, 2) != "[!" || text.back() != ']')
        return {};
    std::string kind;
    // Drops two bytes in front and one behind: "[!TIP]" has 6 bytes, so 3 are taken from offset 2.
    // Letters are lowered first, which makes the match below ignore ASCII case.
    for (char c : text.substr(2, text.size() - 3))
        kind += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    static constexpr std::array<std::string_view, 5> kKinds = {"note", "tip", "important", "warning", "caution"};
    for (std::string_view known : kKinds)
        if (kind == known)
            return kind;
    return {};
}

// Turns one document into its events and is used once, since `build` moves the result out. Text
// nodes are held back in `m_run` until another event arrives, because both the block-quote marker
// and the inline rewrites need the whole run and the marker also needs to know what follows it.
// The events point at the document's nodes.
class EventBuilder {
public:
    EventBuilder(const Document& document, EventsFollow follows) : m_document(document), m_follows(follows) {}

    std::vector<Event> build()
    {
        // A node gives at most a start and an end event; a long document has hundreds of
        // thousands of them, and growing the vector step by step would move every event again.
        m_events.reserve(2 * m_document.nodes().size());
        m_document.walk([&](const Node& node, Visit visit) {
            if (node.kind == NodeKind::Document)
                return;
            if (visit == Visit::Enter)
                enter(node);
            else
                exit(node);
        });
        // Leaving the Document node pushes nothing, so a run still held at this point would
        // otherwise be lost.
        flush_run(nullptr);
        return std::move(m_events);
    }

private:
    // Both `enter` and `exit` ask this, so such a paragraph loses its start and its end together
    // and its content stands directly in the item. Only the direct parent counts: a paragraph in a
    // block quote inside a tight item keeps its events.
    bool is_tight_item_paragraph(const Node& node) const
    {
        if (node.kind != NodeKind::Paragraph || node.parent == kNoNode)
            return false;
        const Node& item = m_document.node(node.parent);
        if (item.kind != NodeKind::Item || item.parent == kNoNode)
            return false;
        const Node& list = m_document.node(item.parent);
        return list.kind == NodeKind::List && list.tight;
    }

    // Leaves are emitted completely here, while containers get only their start and leave the end
    // to `exit`.
    void enter(const Node& node)
    {
        switch (node.kind) {
        case NodeKind::Text:
            add_to_run(node);
            return;
        case NodeKind::Code:
            emit_leaf(EventKind::Code, node, node.text);
            return;
        case NodeKind::SoftBreak:
            emit_leaf(EventKind::SoftBreak, node, {});
            return;
        case NodeKind::LineBreak:
            emit_leaf(EventKind::HardBreak, node, {});
            return;
        case NodeKind::HtmlBlock:
        case NodeKind::HtmlInline:
            emit_leaf(EventKind::Html, node, node.text);
            return;
        case NodeKind::Math:
            emit_leaf(EventKind::Math, node, node.text);
            return;
        case NodeKind::FootnoteReference:
            emit_leaf(EventKind::FootnoteReference, node, {});
            return;
        case NodeKind::ThematicBreak:
            emit_leaf(EventKind::Rule, node, {});
            return;
        case NodeKind::CodeBlock:
            emit_start(node);
            // The text event carries the range of the whole block, fences included, so its length
            // need not match that of the text.
            emit_text(node, node.start, node.end, node.text);
            emit_end(node);
            return;
        case NodeKind::FrontMatter:
            emit_start(node);
            emit_text(node, node.content_start, std::min(node.end, node.content_start + node.text.size()), node.text);
            emit_end(node);
            return;
        default:
            break;
        }
        if (is_tight_item_paragraph(node))
            return;
        emit_start(node);
        // The start just pushed is the last event, even if a held run was flushed before it. A
        // paragraph can carry the marker only if the quote's start comes directly before its own,
        // that is, as the quote's first child.
        if (node.kind == NodeKind::BlockQuote)
            m_open_quote = m_events.size() - 1;
        else if (node.kind == NodeKind::Paragraph && m_open_quote && m_events.size() >= 2 &&
                 m_events[m_events.size() - 2].kind == EventKind::Start &&
                 m_events[m_events.size() - 2].element == NodeKind::BlockQuote)
            m_quote_marker_possible = true;
    }

    void exit(const Node& node)
    {
        if (!is_block(node.kind) && node.kind != NodeKind::Emphasis && node.kind != NodeKind::Strong &&
            node.kind != NodeKind::Strikethrough && node.kind != NodeKind::Link && node.kind != NodeKind::Image)
            return; // leaves were emitted on entry
        // These kinds pass the block test above but were finished on entry; an end event here
        // would be a second one or have no start.
        switch (node.kind) {
        case NodeKind::CodeBlock:
        case NodeKind::FrontMatter:
        case NodeKind::HtmlBlock:
        case NodeKind::ThematicBreak:
            return;
        default:
            break;
        }
        if (is_tight_item_paragraph(node))
            return;
        Event end;
        end.kind = EventKind::End;
        end.element = node.kind;
        end.node = &node;
        end.start = node.start;
        end.end = node.end;
        push(std::move(end));
        if (node.kind == NodeKind::BlockQuote)
            m_open_quote.reset();
    }

    // Joins neighbouring text nodes, so that a "[[target]]" spread over several of them is still
    // seen whole. The event keeps the first node's pointer and start, and its end grows with each
    // node added.
    void add_to_run(const Node& node)
    {
        if (!m_run) {
            m_run = Event{EventKind::Text, NodeKind::Text, &node, node.start, node.end, node.text};
            return;
        }
        m_run->end = std::max(m_run->end, node.end);
        m_run->text += node.text;
    }

    // Ends the current run of text before the event `next` (null at the end of the stream).
    void flush_run(const Event* next)
    {
        if (!m_run)
            return;
        Event run = std::move(*m_run);
        m_run.reset();
        if (m_quote_marker_possible && m_open_quote) {
            m_quote_marker_possible = false;
            // The marker must fill its line. In "[!NOTE] *x*" the run trims to a valid marker, but
            // the start of the emphasis follows, so it stays ordinary text.
            const bool line_ends = next == nullptr || next->kind == EventKind::SoftBreak ||
                                   next->kind == EventKind::HardBreak || next->kind == EventKind::End;
            if (std::string kind = quote_kind(run.text); !kind.empty() && line_ends) {
                // For "[!NOTE]" and a line break, "note" goes into the text of the quote's start
                // event, which is already in the list; the run is dropped, and `m_skip_break`
                // makes `push` drop the break as well.
                m_events[*m_open_quote].text = std::move(kind);
                m_skip_break = true;
                return;
            }
        }
        // In "Term", a soft break and ": meaning", the last run becomes "meaning". Only the text
        // is shortened: the event's start still points at the colon.
        if (starts_definition_line() && run.text.size() >= 2 && run.text[0] == ':' &&
            (run.text[1] == ' ' || run.text[1] == '\t'))
            run.text.erase(0, 2);
        // Wiki links go first because their targets may hold spaces, which end a superscript:
        // "^[[a b|c]]^" becomes "^c^" and then "c".
        run.text = rewrite_superscript(rewrite_wiki_links(std::move(run.text)));
        m_events.push_back(std::move(run));
    }

    // Whether a run beginning now starts a line that follows a line of paragraph text.
    bool starts_definition_line() const
    {
        if (m_events.empty())
            return false;
        // The run being flushed is not in the list yet, so the last event is the one directly
        // before it.
        const Event& last = m_events.back();
        if (m_events.size() == 1) // what stood before the text takes the place of the event before
            return last.kind == EventKind::Start && last.element == NodeKind::Paragraph &&
                   m_follows == EventsFollow::Paragraph;
        const Event& before = m_events[m_events.size() - 2];
        // The line above may end in text, code or a closed inline such as emphasis. A hard break
        // does not qualify.
        if (last.kind == EventKind::SoftBreak)
            return before.kind == EventKind::Text || before.kind == EventKind::Code || before.kind == EventKind::End;
        // Covers a marker set off by a blank line, where one paragraph has just ended and the next
        // begins. After a heading the colon stays.
        return last.kind == EventKind::Start && last.element == NodeKind::Paragraph && before.kind == EventKind::End &&
               before.element == NodeKind::Paragraph;
    }

    // Events other than text runs enter the list through here. The flush must come first: it puts
    // the held text before this event, judges the marker by it and may set `m_skip_break` for it.
    void push(Event event)
    {
        flush_run(&event);
        // Anything pushed uses up the chance of a marker, so in a quote that opens with a code
        // span a later "[!NOTE]" stays text.
        m_quote_marker_possible = false;
        if (m_skip_break) {
            // Cleared whatever the event is, so that a marker followed by the paragraph's end does
            // not swallow a later break.
            m_skip_break = false;
            if (event.kind == EventKind::SoftBreak || event.kind == EventKind::HardBreak)
                return;
        }
        m_events.push_back(std::move(event));
    }

    void emit_leaf(EventKind kind, const Node& node, std::string text)
    {
        push(Event{kind, node.kind, &node, node.start, node.end, std::move(text)});
    }

    // Goes straight to `push` and not through `m_run`, so code and front matter are not rewritten:
    // "a[[0]]" in a code block keeps its brackets.
    void emit_text(const Node& node, std::size_t start, std::size_t end, std::string text)
    {
        push(Event{EventKind::Text, NodeKind::Text, &node, start, end, std::move(text)});
    }

    void emit_start(const Node& node) { push(Event{EventKind::Start, node.kind, &node, node.start, node.end, {}}); }
    void emit_end(const Node& node) { push(Event{EventKind::End, node.kind, &node, node.start, node.end, {}}); }

    const Document& m_document;
    EventsFollow m_follows;
    std::vector<Event> m_events;
    std::optional<Event> m_run;
    std::optional<std::size_t> m_open_quote; // index of the innermost open block quote's start
    bool m_quote_marker_possible = false;    // the next run opens a block quote's first paragraph
    bool m_skip_break = false;               // the line break after a dropped marker line
};

} // namespace

// The events hold pointers to the nodes of `document`, which must outlive any use of them.
std::vector<Event> document_events(const Document& document, EventsFollow follows)
{
    return EventBuilder(document, follows).build();
}

std::string_view event_kind_name(EventKind kind)
{
    switch (kind) {
    case EventKind::Start: return "start";
    case EventKind::End: return "end";
    case EventKind::Text: return "text";
    case EventKind::Code: return "code";
    case EventKind::SoftBreak: return "soft_break";
    case EventKind::HardBreak: return "hard_break";
    case EventKind::Html: return "html";
    case EventKind::Math: return "math";
    case EventKind::FootnoteReference: return "footnote_reference";
    case EventKind::Rule: return "rule";
    }
    return "unknown";
}

} // namespace ostrel::markdown
