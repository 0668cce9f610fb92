#include "util/yaml/yaml_emit.hpp"

#include <yaml.h>

#include "util/str_cat.hpp"
#include "util/utf8.hpp"
#include "util/yaml/yaml_emit_stand_ins.hpp"
#include "util/yaml/yaml_error.hpp"
#include "util/yaml/yaml_parse.hpp"
#include "util/yaml/yaml_scalar.hpp"

namespace ostrel::yaml {

namespace {

constexpr std::string_view kRefusedNode = "the YAML emitter refused a node";

int append_output(void* data, unsigned char* buffer, size_t size)
{
    static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
    return 1;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Line breaks that a literal block would turn into "\n" on reading, and so cannot carry.
bool has_foreign_line_break(std::string_view text)
{
    return contains(text, "\r") || contains(text, "\xC2\x85") || contains(text, "\xE2\x80\xA8")
        || contains(text, "\xE2\x80\xA9");
}

// The style to ask libyaml for; it falls back to a quoted style by itself where the text cannot
// be written in the one asked for (indicators, leading spaces, ": " and the like).
yaml_scalar_style_t choose_style(const Node& node, std::string_view text)
{
    auto meaning = resolve(node);
    const bool is_text = !meaning || meaning->type == ScalarType::String;
    if (!is_text)
        return YAML_PLAIN_SCALAR_STYLE;
    if (has_foreign_line_break(text))
        return YAML_DOUBLE_QUOTED_SCALAR_STYLE;
    // libyaml picks the chomping indicator that keeps the text's ending ("-" for none, "+" for
    // trailing blank lines) and falls back to double quotes where a block cannot carry the text.
    if (contains(text, "\n"))
        return YAML_LITERAL_SCALAR_STYLE;
    if (resolve_plain(text).type != ScalarType::String)
        return YAML_SINGLE_QUOTED_SCALAR_STYLE;
    return YAML_PLAIN_SCALAR_STYLE;
}

class Emitter {
public:
    explicit Emitter(const AstralStandIns& stand_ins) : m_stand_ins(stand_ins)
    {
        yaml_emitter_initialize(&m_emitter);
        yaml_emitter_set_output(&m_emitter, append_output, &m_output);
        yaml_emitter_set_unicode(&m_emitter, 1);
        yaml_emitter_set_width(&m_emitter, -1);
        yaml_emitter_set_indent(&m_emitter, 2);
        yaml_emitter_set_break(&m_emitter, YAML_LN_BREAK);
    }
    ~Emitter() { yaml_emitter_delete(&m_emitter); }
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    Result<std::string> run(const Node& root)
    {
        yaml_event_t event;
        yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
        OSTREL_TRY_VOID(send(event));
        // The empty plain root would vanish entirely; the document marker keeps it a document.
        const bool empty_root = root.is_scalar() && root.text().empty() && root.tag().empty()
            && root.style() == ScalarStyle::Plain;
        yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, empty_root ? 0 : 1);
        OSTREL_TRY_VOID(send(event));
        OSTREL_TRY_VOID(write_node(root));
        yaml_document_end_event_initialize(&event, 1);
        OSTREL_TRY_VOID(send(event));
        yaml_stream_end_event_initialize(&event);
        OSTREL_TRY_VOID(send(event));
        // The "..." that libyaml ends a document with after a "+" block is no part of the value.
        if (m_output.ends_with("\n...\n"))
            m_output.resize(m_output.size() - 4);
        return m_stand_ins.restore(std::move(m_output));
    }

private:
    Result<void> send(yaml_event_t& event)
    {
        if (!yaml_emitter_emit(&m_emitter, &event)) {
            return fail(m_emitter.problem ? m_emitter.problem : "the YAML emitter failed without saying why");
        }
        return ok();
    }

    static yaml_char_t* chars(std::string& text) { return reinterpret_cast<yaml_char_t*>(text.data()); }

    Result<void> write_node(const Node& node, bool is_key = false)
    {
        std::string tag = utf8::to_valid_lossy(node.tag());
        yaml_char_t* tag_chars = tag.empty() ? nullptr : chars(tag);
        const int implicit = tag.empty() ? 1 : 0;
        yaml_event_t event;
        switch (node.kind()) {
        case NodeKind::Scalar: {
            std::string text = utf8::to_valid_lossy(node.text());
            // libyaml quotes an empty plain key, which would turn a null into a text; "~" is the
            // same null.
            if (is_key && text.empty() && node.style() == ScalarStyle::Plain) {
                auto meaning = resolve(node);
                if (meaning && meaning->type == ScalarType::Null)
                    text.assign(1, '~');
            }
            const yaml_scalar_style_t style = choose_style(node, text);
            text = m_stand_ins.lend(std::move(text));
            if (!yaml_scalar_event_initialize(&event, nullptr, tag_chars, chars(text), static_cast<int>(text.size()),
                                              implicit, implicit, style))
                return fail(kRefusedNode);
            return send(event);
        }
        case NodeKind::Sequence: {
            const auto style = node.items().empty() ? YAML_FLOW_SEQUENCE_STYLE : YAML_BLOCK_SEQUENCE_STYLE;
            if (!yaml_sequence_start_event_initialize(&event, nullptr, tag_chars, implicit, style))
                return fail(kRefusedNode);
            OSTREL_TRY_VOID(send(event));
            for (const Node& item : node.items())
                OSTREL_TRY_VOID(write_node(item));
            yaml_sequence_end_event_initialize(&event);
            return send(event);
        }
        case NodeKind::Mapping: {
            const auto style = node.entries().empty() ? YAML_FLOW_MAPPING_STYLE : YAML_BLOCK_MAPPING_STYLE;
            if (!yaml_mapping_start_event_initialize(&event, nullptr, tag_chars, implicit, style))
                return fail(kRefusedNode);
            OSTREL_TRY_VOID(send(event));
            for (const Entry& entry : node.entries()) {
                OSTREL_TRY_VOID(write_node(entry.key, true));
                OSTREL_TRY_VOID(write_node(entry.value));
            }
            yaml_mapping_end_event_initialize(&event);
            return send(event);
        }
        }
        return ok();
    }

    const AstralStandIns& m_stand_ins;
    yaml_emitter_t m_emitter{};
    std::string m_output;
};

} // namespace

Result<std::string> emit(const Node& root)
{
    if (root.height() > kMaxParseNesting)
        return fail(kRecursionLimit);
    const AstralStandIns stand_ins(root);
    Emitter emitter(stand_ins);
    return emitter.run(root);
}

} // namespace ostrel::yaml
