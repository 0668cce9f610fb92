#include "util/yaml/yaml_parse.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <yaml.h>

#include "util/str_cat.hpp"
#include "util/yaml/yaml_node_data.hpp"

namespace ostrel::yaml {

namespace {

Mark to_mark(const yaml_mark_t& mark) { return Mark{mark.line, mark.column}; }

ScalarStyle to_style(yaml_scalar_style_t style)
{
    switch (style) {
    case YAML_SINGLE_QUOTED_SCALAR_STYLE: return ScalarStyle::SingleQuoted;
    case YAML_DOUBLE_QUOTED_SCALAR_STYLE: return ScalarStyle::DoubleQuoted;
    case YAML_LITERAL_SCALAR_STYLE: return ScalarStyle::Literal;
    case YAML_FOLDED_SCALAR_STYLE: return ScalarStyle::Folded;
    default: return ScalarStyle::Plain;
    }
}

std::string to_text(const yaml_char_t* text)
{
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// The parser's error in libyaml's own words with its places:
// "did not find expected key at line 3 column 1, while parsing a block mapping at line 1 column 3".
Error parser_error(const yaml_parser_t& parser)
{
    std::string message = parser.problem ? parser.problem : "the YAML parser failed without saying why";
    const Mark problem_mark = to_mark(parser.problem_mark);
    if (problem_mark.line != 0 || problem_mark.column != 0)
        message += str_cat(" at ", format_mark(problem_mark));
    else if (parser.problem_offset != 0)
        message += str_cat(" at position ", parser.problem_offset);
    if (parser.context) {
        message += str_cat(", ", parser.context);
        const Mark context_mark = to_mark(parser.context_mark);
        if ((context_mark.line != 0 || context_mark.column != 0) && context_mark != problem_mark)
            message += str_cat(" at ", format_mark(context_mark));
    }
    return Error(std::move(message));
}

// One libyaml parser over a text; frees the parser and the current event on every path.
class EventStream {
public:
    explicit EventStream(std::string_view text)
    {
        yaml_parser_initialize(&m_parser);
        yaml_parser_set_input_string(&m_parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        yaml_parser_set_encoding(&m_parser, YAML_UTF8_ENCODING);
    }
    ~EventStream()
    {
        release();
        yaml_parser_delete(&m_parser);
    }
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // The next event, or null after a syntax error (then `error()` tells it).
    const yaml_event_t* next()
    {
        release();
        if (!yaml_parser_parse(&m_parser, &m_event))
            return nullptr;
        m_has_event = true;
        return &m_event;
    }

    Error error() const { return parser_error(m_parser); }

private:
    void release()
    {
        if (m_has_event)
            yaml_event_delete(&m_event);
        m_has_event = false;
    }

    yaml_parser_t m_parser{};
    yaml_event_t m_event{};
    bool m_has_event = false;
};

// Builds the tree of one document from its events.
class DocumentBuilder {
public:
    // Takes one event inside the document. Gives an error that ends the document (a limit or an
    // unknown anchor); the tree built so far stays available to `finish_cut`.
    std::optional<Error> take(const yaml_event_t& event)
    {
        switch (event.type) {
        case YAML_SCALAR_EVENT: {
            Node::Data data;
            data.kind = NodeKind::Scalar;
            data.text.assign(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
            data.style = to_style(event.data.scalar.style);
            data.tag = to_text(event.data.scalar.tag);
            data.mark = to_mark(event.start_mark);
            add_source_weight(1 + data.text.size());
            Node node = TreeBuilder::make(std::move(data));
            if (event.data.scalar.anchor)
                m_anchors[to_text(event.data.scalar.anchor)] = node;
            add(std::move(node));
            return std::nullopt;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
            const bool is_sequence = event.type == YAML_SEQUENCE_START_EVENT;
            if (m_open.size() + 1 > kMaxParseNesting)
                return Error(at_mark(kRecursionLimit, to_mark(event.start_mark)));
            Frame frame;
            frame.data.kind = is_sequence ? NodeKind::Sequence : NodeKind::Mapping;
            frame.data.tag = to_text(is_sequence ? event.data.sequence_start.tag : event.data.mapping_start.tag);
            frame.data.mark = to_mark(event.start_mark);
            frame.anchor = to_text(is_sequence ? event.data.sequence_start.anchor : event.data.mapping_start.anchor);
            if (!frame.anchor.empty())
                m_open_anchors.insert(frame.anchor);
            add_source_weight(1);
            m_open.push_back(std::move(frame));
            return std::nullopt;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT: {
            Frame frame = std::move(m_open.back());
            m_open.pop_back();
            close(std::move(frame), false);
            return std::nullopt;
        }
        case YAML_ALIAS_EVENT: {
            const std::string name = to_text(event.data.alias.anchor);
            if (m_open_anchors.count(name))
                return Error(at_mark(kRecursionLimit, to_mark(event.start_mark)));
            auto found = m_anchors.find(name);
            if (found == m_anchors.end())
                return Error(at_mark("unknown anchor", to_mark(event.start_mark)));
            add(found->second);
            return std::nullopt;
        }
        default:
            return std::nullopt;
        }
    }

    // The root after the document's end, or a limit error when its aliases expand too far.
    Result<std::optional<Node>> finish()
    {
        if (m_root && !within_expansion_budget(*m_root))
            return fail(kRepetitionLimit);
        return std::move(m_root);
    }

    // The root after a syntax error: every collection still open is closed as truncated.
    Result<std::optional<Node>> finish_cut()
    {
        while (!m_open.empty()) {
            Frame frame = std::move(m_open.back());
            m_open.pop_back();
            close(std::move(frame), true);
        }
        return finish();
    }

private:
    struct Frame {
        Node::Data data;
        std::optional<Node> pending_key;
        std::string anchor;
    };

    void add(Node node)
    {
        if (m_open.empty()) {
            m_root = std::move(node);
            return;
        }
        Frame& top = m_open.back();
        if (top.data.kind == NodeKind::Sequence) {
            top.data.items.push_back(std::move(node));
        } else if (top.pending_key) {
            top.data.entries.push_back(Entry{std::move(*top.pending_key), std::move(node)});
            top.pending_key.reset();
        } else {
            top.pending_key = std::move(node);
        }
    }

    void close(Frame frame, bool truncated)
    {
        frame.data.truncated = truncated;
        if (truncated && frame.pending_key)
            frame.data.dangling_key = std::move(frame.pending_key);
        Node node = TreeBuilder::make(std::move(frame.data));
        if (!frame.anchor.empty()) {
            m_open_anchors.erase(frame.anchor);
            m_anchors[frame.anchor] = node;
        }
        add(std::move(node));
    }

    void add_source_weight(std::uint64_t weight)
    {
        m_source_weight = m_source_weight > UINT64_MAX - weight ? UINT64_MAX : m_source_weight + weight;
    }

    bool within_expansion_budget(const Node& root) const
    {
        const std::uint64_t factor_limit =
            m_source_weight > UINT64_MAX / kAliasExpansionFactor ? UINT64_MAX : m_source_weight * kAliasExpansionFactor;
        const std::uint64_t extra = std::min(factor_limit, kAliasExpansionCap);
        return root.weight() <= m_source_weight || root.weight() - m_source_weight <= extra;
    }

    std::vector<Frame> m_open;
    std::optional<Node> m_root;
    std::map<std::string, Node> m_anchors;
    std::set<std::string> m_open_anchors;
    std::uint64_t m_source_weight = 0;
};

} // namespace

FirstDocument parse_first_document(std::string_view text)
{
    FirstDocument result;
    EventStream stream(text);
    DocumentBuilder builder;

    auto take_root = [&](Result<std::optional<Node>> root) {
        if (root)
            result.root = std::move(*root);
        else
            result.error = std::move(root).error();
    };

    // Up to and including the first document's end.
    bool in_document = false;
    for (;;) {
        const yaml_event_t* event = stream.next();
        if (!event) {
            Error syntax = stream.error();
            take_root(builder.finish_cut());
            if (!result.error)
                result.error = std::move(syntax);
            return result;
        }
        if (event->type == YAML_STREAM_END_EVENT)
            return result;
        if (event->type == YAML_DOCUMENT_START_EVENT) {
            in_document = true;
            result.found = true;
            continue;
        }
        if (event->type == YAML_DOCUMENT_END_EVENT)
            break;
        if (!in_document)
            continue;
        if (auto error = builder.take(*event)) {
            take_root(builder.finish_cut());
            if (!result.error)
                result.error = std::move(*error);
            return result;
        }
    }
    take_root(builder.finish());
    if (result.error)
        return result;

    // Whatever follows: the stream's end, or a second document (or a failure to read one).
    const yaml_event_t* next = stream.next();
    result.more_documents = !next || next->type != YAML_STREAM_END_EVENT;
    return result;
}

Result<Node> parse(std::string_view text)
{
    FirstDocument document = parse_first_document(text);
    if (document.error)
        return fail(std::move(*document.error));
    if (!document.found || !document.root)
        return fail(kNoDocument);
    if (document.more_documents)
        return fail(kMoreThanOneDocument);
    return std::move(*document.root);
}

} // namespace ostrel::yaml
