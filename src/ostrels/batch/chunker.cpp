// The chunker in four linear passes over the text: headings (one parse), heading sections,
// pieces (paragraphs, then sentences), and the packing of pieces into sections with carried
// tails. Pieces are views into the text; only the sections copy it.

#include "ostrels/batch/chunker.hpp"

#include <algorithm>
#include <limits>

#include "markdown/markdown.hpp"
#include "markdown/markdown_events.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::batch {
namespace {

struct Piece {
    std::string_view text;
    const std::vector<std::string>* heading_path = nullptr; // owned by the heading section
};

struct HeadingSection {
    std::size_t start = 0;
    std::size_t end = 0;
    std::vector<std::string> heading_path;
};

bool is_sentence_mark(char c) { return c == '.' || c == '!' || c == '?'; }

// The level that cuts: 2 when any heading has it, else 3 when any has that, else none (0).
std::uint8_t split_level(std::span<const HeadingEntry> headings)
{
    bool has_level_3 = false;
    for (const HeadingEntry& heading : headings) {
        if (heading.level == 2)
            return 2;
        has_level_3 = has_level_3 || heading.level == 3;
    }
    return has_level_3 ? 3 : 0;
}

std::vector<HeadingSection> heading_sections(std::string_view text, std::span<const HeadingEntry> headings)
{
    std::vector<std::size_t> starts;
    if (const std::uint8_t level = split_level(headings); level != 0)
        for (const HeadingEntry& heading : headings)
            if (heading.level == level)
                starts.push_back(heading.offset);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    if (starts.empty() || starts.front() != 0)
        starts.insert(starts.begin(), 0);

    std::vector<HeadingSection> sections;
    HeadingPathCursor cursor(headings);
    for (std::size_t start_idx = 0; start_idx < starts.size(); ++start_idx) {
        const std::size_t start = std::min(starts[start_idx], text.size());
        const std::size_t end = start_idx + 1 < starts.size() ? std::min(starts[start_idx + 1], text.size()) : text.size();
        if (start >= end)
            continue;
        sections.push_back({start, end, cursor.path_at(start)});
    }
    return sections;
}

// The paragraphs of `text`: each ends after a run of two or more line feeds, which belongs to
// it; what follows the last such run is the last one. CR LF line ends make no such run.
template <class Visit>
void for_each_paragraph(std::string_view text, Visit&& visit)
{
    std::size_t paragraph_start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t line_feed = text.find('\n', pos);
        if (line_feed == std::string_view::npos)
            break;
        std::size_t run_end = line_feed;
        while (run_end < text.size() && text[run_end] == '\n')
            ++run_end;
        if (run_end - line_feed >= 2) {
            visit(text.substr(paragraph_start, run_end - paragraph_start));
            paragraph_start = run_end;
        }
        pos = run_end;
    }
    if (paragraph_start < text.size())
        visit(text.substr(paragraph_start));
}

// Cuts `paragraph` at sentence ends (else white space) into pieces of at most target x 4 bytes,
// each ending on a character boundary.
template <class Visit>
void for_each_sentence_piece(std::string_view paragraph, std::uint32_t target, Visit&& visit)
{
    const std::size_t max_bytes = static_cast<std::size_t>(target) * 4;
    std::size_t pos = 0;
    while (pos < paragraph.size()) {
        const std::string_view rest = paragraph.substr(pos);
        std::size_t cut = find_sentence_cut(rest, target);
        if (cut > max_bytes)
            cut = utf8::floor_char_boundary(rest, max_bytes);
        if (cut == 0) // never with a target of 1 or more; one character keeps the walk going
            cut = std::max<std::size_t>(utf8::ceil_char_boundary(rest, 1), 1);
        visit(rest.substr(0, cut));
        pos += cut;
    }
}

// The tail of a closed section that opens the next one: all of it when it is at most 800 bytes;
// else its last 800 bytes (from a character boundary), starting after the window's first
// sentence end when text follows that end's white space.
std::string_view carried_tail(std::string_view section)
{
    if (section.size() <= kCarriedTailBytes)
        return section;
    const std::size_t window_start = utf8::ceil_char_boundary(section, section.size() - kCarriedTailBytes);
    const std::string_view window = section.substr(window_start);
    for (std::size_t mark = 0; mark + 1 < window.size(); ++mark) {
        if (!is_sentence_mark(window[mark]))
            continue;
        std::size_t after = mark + 1;
        while (const std::size_t space = white_space_length_at(window, after))
            after += space;
        if (after == mark + 1)
            continue;
        return after < window.size() ? window.substr(after) : window;
    }
    return window;
}

class SectionPacker {
public:
    explicit SectionPacker(std::uint32_t target) : m_target(target) {}

    void add(const Piece& piece)
    {
        if (m_open.empty()) {
            m_open.assign(piece.text);
            m_path = piece.heading_path;
            return;
        }
        if (std::uint64_t{estimate_tokens(m_open.size())} + estimate_tokens(piece.text.size()) <= m_target) {
            m_open.append(piece.text);
            return;
        }
        close_before(piece);
    }

    std::vector<BatchSection> finish()
    {
        if (!m_open.empty())
            output(std::move(m_open));
        return std::move(m_sections);
    }

private:
    // Closes the open section, at its last sentence end when what follows that end is at most
    // half of the section's own text (the carried prefix not counted), and opens the next one
    // with the carried tail, the remainder and `piece`.
    void close_before(const Piece& piece)
    {
        std::size_t close_at = m_open.size();
        if (const std::size_t end = last_sentence_end(); end != std::string::npos &&
                                                          2 * (m_open.size() - end) <= m_open.size() - m_carried)
            close_at = end;
        const std::string_view remainder = std::string_view(m_open).substr(close_at);
        const std::string_view tail = carried_tail(std::string_view(m_open).substr(0, close_at));

        std::string next;
        next.reserve(tail.size() + 2 + remainder.size() + piece.text.size());
        next.append(tail).append("\n\n").append(remainder).append(piece.text);
        m_carried = tail.size() + 2;
        m_open.resize(close_at);
        output(std::move(m_open));
        m_open = std::move(next);
        m_path = piece.heading_path;
    }

    // Just after the last ".", "!" or "?" at or after the carried prefix that white space follows
    // inside the open section; npos when there is none. One backward scan.
    std::size_t last_sentence_end() const
    {
        const std::string_view open = m_open;
        for (std::size_t after = open.size() - 1; after > m_carried; --after) {
            if (is_sentence_mark(open[after - 1]) && white_space_length_at(open, after) > 0)
                return after;
        }
        return std::string::npos;
    }

    void output(std::string raw)
    {
        BatchSection section;
        section.heading_path = m_path ? *m_path : std::vector<std::string>{};
        section.raw = std::move(raw);
        m_sections.push_back(std::move(section));
    }

    std::uint32_t m_target;
    std::string m_open;                                 // the open section's text
    const std::vector<std::string>* m_path = nullptr;   // its heading path
    std::size_t m_carried = 0;                          // bytes of carried tail and "\n\n" at its start
    std::vector<BatchSection> m_sections;
};

} // namespace

std::uint32_t estimate_tokens(std::size_t bytes)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes / 4 + (bytes % 4 != 0), kMax));
}

std::vector<HeadingEntry> document_headings(std::string_view text)
{
    using markdown::EventKind;
    const markdown::Document document = markdown::parse(text, markdown::ParseOptions::all_extensions());
    std::vector<HeadingEntry> headings;
    bool in_heading = false;
    for (const markdown::Event& event : markdown::document_events(document)) {
        if (event.element == markdown::NodeKind::Heading && event.kind == EventKind::Start) {
            headings.push_back({event.node->level, event.start, {}});
            in_heading = true;
        } else if (event.element == markdown::NodeKind::Heading && event.kind == EventKind::End) {
            headings.back().text = std::string(trim_white_space(headings.back().text));
            in_heading = false;
        } else if (in_heading && (event.kind == EventKind::Text || event.kind == EventKind::Code)) {
            headings.back().text += event.text;
        }
    }
    return headings;
}

std::vector<std::string> HeadingPathCursor::path_at(std::size_t offset)
{
    for (; m_next < m_headings.size() && m_headings[m_next].offset <= offset; ++m_next) {
        const HeadingEntry& heading = m_headings[m_next];
        while (!m_stack.empty() && m_stack.back()->level >= heading.level)
            m_stack.pop_back();
        m_stack.push_back(&heading);
    }
    std::vector<std::string> path;
    path.reserve(m_stack.size());
    for (const HeadingEntry* heading : m_stack)
        path.push_back(heading->text);
    return path;
}

std::vector<std::string> heading_path_at(std::span<const HeadingEntry> headings, std::size_t offset)
{
    return HeadingPathCursor(headings).path_at(offset);
}

std::vector<BatchSection> chunk_document_sections(std::string_view text, std::uint32_t target)
{
    target = std::max<std::uint32_t>(target, 1);
    const std::vector<HeadingEntry> headings = document_headings(text);
    const std::vector<HeadingSection> sections = heading_sections(text, headings);

    SectionPacker packer(target);
    for (const HeadingSection& section : sections) {
        const std::string_view section_text = text.substr(section.start, section.end - section.start);
        if (estimate_tokens(section_text.size()) <= target) {
            packer.add({section_text, &section.heading_path});
            continue;
        }
        for_each_paragraph(section_text, [&](std::string_view paragraph) {
            if (estimate_tokens(paragraph.size()) <= target) {
                packer.add({paragraph, &section.heading_path});
                return;
            }
            for_each_sentence_piece(paragraph, target, [&](std::string_view sentence) {
                packer.add({sentence, &section.heading_path});
            });
        });
    }

    std::vector<BatchSection> out = packer.finish();
    if (out.empty()) // only an empty text packs nothing
        out.push_back(BatchSection{.raw = std::string(text)});
    const auto total = static_cast<std::uint32_t>(out.size());
    for (std::size_t section_idx = 0; section_idx < out.size(); ++section_idx) {
        out[section_idx].index = static_cast<std::uint32_t>(section_idx);
        out[section_idx].total = total;
        out[section_idx].est_tokens = estimate_tokens(out[section_idx].raw.size());
    }
    return out;
}

} // namespace ostrel::batch
