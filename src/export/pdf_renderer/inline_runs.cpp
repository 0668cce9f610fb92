/*
 * Flattens the nodes below a block into a list of runs. The walk feeds RunBuilder, which gathers
 * text in one buffer and keeps styles as byte ranges into it. A picture that may be drawn ends the
 * current text run, and spans still open carry on in the next one. Text is repaired to valid UTF-8
 * before it is measured, so the ranges fit what the runs hold.
 */
#include "export/pdf_renderer/inline_runs.hpp"

#include <glib.h>

#include "export/pdf_renderer/html_text.hpp"

namespace ostrel::pdf {

namespace {

using markdown::Node;
using markdown::NodeKind;
using markdown::Visit;

bool only_white_space(const std::string& text)
{
    for (unsigned char c : text)
        if (!(c == ' ' || c == '\n' || c == '\t' || c == '\r'))
            return false;
    return true;
}

// Feed it nodes in document order and call finish once, last: it flushes the remaining text and
// moves the runs out. The options are held by reference and must outlive the builder.
class RunBuilder {
public:
    explicit RunBuilder(const InlineOptions& options) : m_options(options) {}

    void enter(const Node& node)
    {
        // The depth also counts images nested in the description, so that only the exit of the
        // outermost one ends the picture.
        if (m_picture_depth > 0) {
            // Inside a picture that is drawn: its description becomes the caption.
            if (node.kind == NodeKind::Image)
                ++m_picture_depth;
            else if (node.kind == NodeKind::Text || node.kind == NodeKind::Code)
                m_caption += node.text;
            return;
        }
        switch (node.kind) {
        case NodeKind::Text:
            append(node.text);
            break;
        // Opened and closed at once: the text sits in the node itself, and exit has no case for
        // this kind.
        case NodeKind::Code:
            open(SpanKind::Code);
            append(node.text);
            close(SpanKind::Code);
            break;
        case NodeKind::Math:
            append(node.display ? "$$" : "$");
            append(node.text);
            append(node.display ? "$$" : "$");
            break;
        case NodeKind::SoftBreak:
            append(" ");
            break;
        case NodeKind::LineBreak:
            append("\n");
            break;
        case NodeKind::HtmlInline:
            append(html_to_text(node.text, HtmlContext::Inline));
            break;
        case NodeKind::FootnoteReference:
            open(SpanKind::Raised);
            append("[" + footnote_label(m_options.source, node.start) + "]");
            close(SpanKind::Raised);
            break;
        case NodeKind::Emphasis:
            open(SpanKind::Italic);
            break;
        case NodeKind::Strong:
            open(SpanKind::Bold);
            break;
        case NodeKind::Strikethrough:
            open(SpanKind::Strike);
            break;
        case NodeKind::Link:
            open(SpanKind::Link, node.destination);
            break;
        case NodeKind::Image:
            if (m_options.pictures_allowed && m_options.allowed_pictures != nullptr &&
                m_options.allowed_pictures->contains(node.destination)) {
                m_picture_depth = 1;
                m_caption.clear();
            }
            // Any other image: its description, the text below it, stands in its place.
            break;
        default:
            break;
        }
    }

    void exit(const Node& node)
    {
        if (m_picture_depth > 0) {
            if (node.kind == NodeKind::Image && --m_picture_depth == 0) {
                // Comes before the picture is added, so that the text ahead of it keeps its place.
                flush_text();
                m_runs.emplace_back(PictureRun{node.destination, valid_utf8(m_caption)});
            }
            return;
        }
        switch (node.kind) {
        case NodeKind::Emphasis:
            close(SpanKind::Italic);
            break;
        case NodeKind::Strong:
            close(SpanKind::Bold);
            break;
        case NodeKind::Strikethrough:
            close(SpanKind::Strike);
            break;
        case NodeKind::Link:
            close(SpanKind::Link);
            break;
        default:
            break;
        }
    }

    std::vector<InlineRun> finish()
    {
        flush_text();
        return std::move(m_runs);
    }

private:
    void append(std::string_view text) { m_text += valid_utf8(text); }

    void open(SpanKind kind, std::string uri = {}) { m_open.push_back(Span{kind, m_text.size(), 0, std::move(uri)}); }

    // Ends the innermost open span of this kind, so bold inside bold closes the inner one first. A
    // span around no text is dropped.
    void close(SpanKind kind)
    {
        for (auto span = m_open.rbegin(); span != m_open.rend(); ++span)
            if (span->kind == kind) {
                span->end = m_text.size();
                if (span->end > span->start)
                    m_spans.push_back(*span);
                // std::next(span).base() is the forward iterator to the same element; span.base()
                // would point one past it.
                m_open.erase(std::next(span).base());
                return;
            }
    }

    // Ends the current text run (a picture follows); spans still open go on in the next run.
    void flush_text()
    {
        // Bold opened at 4 in a text of 10 bytes leaves the range 4 to 10 in this run, then starts
        // at 0 in the next. A span opened right before the picture covers nothing here and is left
        // out.
        for (auto& span : m_open)
            if (m_text.size() > span.start)
                m_spans.push_back(Span{span.kind, span.start, m_text.size(), span.uri});
        if (!only_white_space(m_text))
            m_runs.emplace_back(TextRun{std::move(m_text), std::move(m_spans)});
        // A moved-from string or vector has no promised contents, and white space that was not
        // moved has to go too.
        m_text.clear();
        m_spans.clear();
        for (auto& span : m_open)
            span.start = 0;
    }

    const InlineOptions& m_options;
    std::vector<InlineRun> m_runs;
    std::string m_text;
    std::vector<Span> m_spans;
    std::vector<Span> m_open;
    int m_picture_depth = 0;
    std::string m_caption;
};

} // namespace

std::string footnote_label(std::string_view source, std::size_t start)
{
    if (start >= source.size() || source.substr(start, 2) != "[^")
        return {};
    const auto close = source.find(']', start + 2);
    if (close == std::string_view::npos)
        return {};
    // For "[^note]" at 0, close is 6 and the label is the 4 bytes from 2.
    return valid_utf8(source.substr(start + 2, close - start - 2));
}

std::string valid_utf8(std::string_view text)
{
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return std::string(text);
    gchar* repaired = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    // GLib counts a nul byte as invalid when given a length, so the repaired text has none inside
    // and reading it as a C string loses nothing.
    std::string out(repaired);
    g_free(repaired);
    return out;
}

std::vector<InlineRun> inline_runs(const markdown::Document& document, const markdown::Node& block,
                                   const InlineOptions& options)
{
    RunBuilder builder(options);
    const Node* top = &block;
    document.walk(block, [&](const Node& node, Visit visit) {
        // The walk can report the block itself too; only what lies below it makes content.
        if (&node == top)
            return;
        if (visit == Visit::Enter)
            builder.enter(node);
        else
            builder.exit(node);
    });
    return builder.finish();
}

} // namespace ostrel::pdf
