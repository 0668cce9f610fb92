/*
 * Builds a long Markdown note, the same on each run for the same arguments, and derives edited
 * copies of it. Numbered sections are appended in a repeating cycle of eight shapes, so a
 * section's number fixes both its kind and its text. The edits depend on this: several search for
 * a numbered phrase, so changing the wording or the order of the shapes can turn such an edit into
 * a plain copy of the note.
 */
#include "indexing/long_note_edits.hpp"

namespace ostrel::testing {

namespace {

std::string section(std::size_t n)
{
    const std::string id = std::to_string(n);
    // The remainder picks the shape: 401 % 8 = 1 gives "## Delivery 401", 207 % 8 = 7 the plain
    // paragraph. Each shape ends with a blank line, which keeps its last paragraph from running on
    // into the next section.
    switch (n % 8) {
    case 0:
        return "# Part " + id + "\n\nThe buyer pays invoice " + id + " within thirty days. Late payment carries "
               "interest, and reminders name the `invoice " + id + "` and its *amount*.\n\nSee [[Terms " + id +
               "|the terms]] and [the list](https://example.com/" + id + ") for $x_" + id + "$ details.\n\n";
    case 1:
        return "## Delivery " + id + "\n\n- goods of order " + id + " are delivered\n- the risk passes on handover\n"
               "  - nested point " + id + "\n- a refused delivery is stored\n\nTerm " + id +
               "\n\n: the meaning of term " + id + ", read as a definition.\n\n";
    case 2:
        return "### Code " + id + "\n\n```cpp\nint order_" + id + "() { return " + id + "; }\n```\n\n    indented " +
               id + "\n    more code\n\n";
    case 3:
        return "> [!NOTE]\n> Quoted note " + id + " about the parties.\n> It goes on.\n\n| item | price |\n|---|---|\n| " +
               id + " | 10 |\n| other | 20 |\n\n";
    case 4:
        return "Underlined " + id + "\n---------\n\n1. first step " + id + "\n2. second step\n\n3. loose third\n\n"
               "<div class=\"box\">\nblock " + id + "\n</div>\n\n";
    case 5:
        return "- [ ] open task " + id + "\n- [x] done task\n\n***\n\nA long paragraph " + id + ". " +
               std::string(600, 'w') + " ends here. And another sentence follows it.\n\n";
    case 6:
        return "## Notes " + id + "\n\nA paragraph with a hard break  \nand a soft\nbreak in " + id +
               ".\n\n\"Quoted\" -- text... and x^2^ and H~2~O.\n\n";
    default:
        return "Plain paragraph " + id + " after others, with enough words to weigh a few tokens in the chunk.\n\n";
    }
}

// Expects bare "\n" line ends; an existing "\r\n" would become "\r\r\n".
std::string with_crlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 20);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Changes the first occurrence only; when `from` is absent the text comes back unchanged, with no
// sign of it.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

std::string long_note(std::size_t bytes, bool crlf)
{
    std::string text;
    // Whole sections are added, so the note usually overshoots `bytes`; the size is measured
    // before "\r" is added.
    for (std::size_t n = 0; text.size() < bytes; ++n)
        text += section(n);
    return crlf ? with_crlf(text) : text;
}

std::vector<NoteEdit> note_edits(const std::string& note)
{
    // Both cuts fall on a top heading, so whole sections are inserted or removed. The note needs
    // such a heading past three quarters of its length: otherwise `find` gives npos and `substr`
    // throws.
    const std::size_t middle = note.find("# Part ", note.size() / 2);
    const std::size_t late = note.find("# Part ", note.size() * 3 / 4);
    // Numbered edits need a note that reaches their section, the furthest being 401. Replacing
    // "note" by "nota" keeps the length, so later offsets stay put, while most other edits shift
    // them.
    std::vector<NoteEdit> edits = {
        {"a word at the start", replaced(note, "invoice 0", "invoice zero")},
        {"a sentence in the middle", note.substr(0, middle) + "# Part inserted\n\nA new section.\n\n" + note.substr(middle)},
        {"a word at the end", note.substr(0, note.size() - 3) + "!\n\n"},
        {"inside a heading", replaced(note, "## Delivery 401", "## Delivery of goods 401")},
        {"a deletion across many chunks", note.substr(0, middle) + note.substr(late)},
        {"a letter for a letter", replaced(note, "Quoted note 203", "Quoted nota 203")},
        {"a code fence that never closes", note.substr(0, middle) + "```\nopen code\n\n" + note.substr(middle)},
        {"a definition line made", replaced(note, "Plain paragraph 207", ": Plain paragraph 207")},
        {"a list made", replaced(note, "Plain paragraph 215", "- Plain paragraph 215")},
        {"a heading's level", replaced(note, "# Part 240", "#### Part 240")},
        {"an appended section", note + "# Appendix\n\nThe end.\n"},
        {"a reference definition", note.substr(0, middle) + "[ref]: https://example.com\n\n" + note.substr(middle)},
        {"a blank line more", replaced(note, "Plain paragraph 311", "\nPlain paragraph 311")},
    };
    return edits;
}

} // namespace ostrel::testing
