/*
 * Searches, outlines and pages a document's text without changing it. Arguments are picked
 * leniently from the JSON, and the result's length is steered by max_result_chars. Reading by
 * section goes through the outline: an anchor leads to an entry, the entry to its text, and
 * split_pages cuts that text into numbered parts, as it does for a whole document. Apart from a
 * missing query, problems such as an unknown section come back as ordinary text with advice, not
 * as errors.
 */
#include "chat_tools/reading_tools.hpp"

#include <algorithm>
#include <optional>

#include "chat_tools/text_match.hpp"
#include "documents/document_outline.hpp"
#include "util/str_cat.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::chat_tools {

namespace {

// Limits the lines listed, not the lines counted: with 42 hits, 30 are shown and the note says 12
// more.
constexpr std::size_t kShownSearchLines = 30;
constexpr std::uint64_t kMaxOutlineDepth = 6;

// The pointer leads into input and is valid only as long as input is. A key whose value is null is
// still found; the callers' type checks turn it away.
const nlohmann::ordered_json* member(const nlohmann::ordered_json& input, std::string_view key)
{
    if (!input.is_object())
        return nullptr;
    const auto found = input.find(key);
    return found == input.end() ? nullptr : &*found;
}

// The view shares the JSON string's memory, so input has to outlive it.
std::optional<std::string_view> string_member(const nlohmann::ordered_json& input, std::string_view key)
{
    const auto* value = member(input, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return std::string_view(value->get_ref<const std::string&>());
}

// A non-negative JSON integer; anything else (negative, fractional, another type) counts as absent.
std::optional<std::uint64_t> count_member(const nlohmann::ordered_json& input, std::string_view key)
{
    const auto* value = member(input, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_unsigned())
        return value->get<std::uint64_t>();
    // Integers put into the JSON from signed C++ values are stored as signed, so a 3 can arrive in
    // either form. A 3.0 is a floating-point value and counts as absent.
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value->get<std::int64_t>());
    return std::nullopt;
}

bool is_blank(std::string_view content) { return trim_white_space(content).empty(); }

// Characters and tokens of content[start, end); a span that is no valid slice counts 0 and 0.
std::pair<std::size_t, std::uint32_t> section_size(std::string_view content, std::size_t start, std::size_t end)
{
    // The range tests come first: they keep end - start from wrapping around and substr from
    // throwing below.
    if (end < start || end > content.size() || !utf8::is_char_boundary(content, start) ||
        !utf8::is_char_boundary(content, end))
        return {0, 0};
    // Characters are counted, while tokens are estimated from the length in bytes, so accented
    // text raises the estimate but not the count.
    return {count_chars(content.substr(start, end - start)), estimate_tokens(end - start)};
}

// Gives, for example: #termination [h2] "Termination" (doc no. 7) (~1200 zn / ~300 tok). The
// number in brackets appears only if the heading carries one.
std::string format_outline_line(std::string_view content, const documents::OutlineEntry& entry)
{
    const auto [chars, tokens] = section_size(content, entry.start, entry.end);
    std::string line = str_cat("#", entry.anchor, " [h", static_cast<unsigned>(entry.level), "] \"", entry.title, "\"");
    if (entry.doc_number)
        line += str_cat(" (doc no. ", *entry.doc_number, ")");
    line += str_cat(" (~", chars, " zn / ~", tokens, " tok)");
    return line;
}

DocumentToolResult text_result(std::string text) { return {std::move(text), false, {}}; }

} // namespace

DocumentToolResult search_document(const nlohmann::ordered_json& input, std::string_view content,
                                   std::uint64_t max_result_chars)
{
    const auto query = string_member(input, "query");
    if (!query)
        return {"Missing required parameter: query", true, {}};
    // Query and lines go through the same lowercasing, so case does not matter. The query is not
    // trimmed, and an empty one matches every line.
    const std::string needle = unicode_lowercase_keeping_bytes(*query);

    std::vector<std::string> entries;
    std::size_t count = 0;
    std::size_t line_start = 0;
    std::size_t line_number = 0;
    while (line_start < content.size()) {
        std::size_t line_end = content.find('\n', line_start);
        // Taken before a carriage return is dropped, so the next line starts after the newline
        // either way. In "ab\r\ncd" line_end goes from 3 to 2 while next stays 4.
        const std::size_t next = line_end == std::string_view::npos ? content.size() : line_end + 1;
        if (line_end == std::string_view::npos)
            line_end = content.size();
        else if (line_end > line_start && content[line_end - 1] == '\r')
            --line_end;
        const std::string_view line = content.substr(line_start, line_end - line_start);
        ++line_number;
        // Counts lines, not occurrences: a line with the word twice adds one. A phrase that runs
        // over a line break is not found.
        if (unicode_lowercase_keeping_bytes(line).find(needle) != std::string::npos) {
            ++count;
            if (entries.size() < kShownSearchLines)
                entries.push_back(str_cat("  L", line_number, ": ", trim_white_space(line)));
        }
        line_start = next;
    }

    if (count == 0)
        return text_result(str_cat("No matches found for '", *query, "'"));
    std::string text = str_cat("Found ", count, " matches for '", *query, "':\n\n");
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (index > 0)
            text += '\n';
        text += entries[index];
    }
    if (count > kShownSearchLines)
        text += str_cat("\n\n[", count - kShownSearchLines, " more matches not shown]");
    return text_result(truncate_chars_trimmed(text, max_result_chars));
}

DocumentToolResult get_outline(const nlohmann::ordered_json& input, std::string_view content,
                               std::uint64_t max_result_chars)
{
    std::uint64_t requested = kMaxOutlineDepth;
    // A depth of 0 becomes 1 and 9 becomes 6; a negative or non-integer one counts as absent and
    // leaves all 6 levels.
    if (auto depth = count_member(input, "depth"))
        requested = std::clamp<std::uint64_t>(*depth, 1, kMaxOutlineDepth);
    if (is_blank(content))
        return text_result("Document is empty.");

    const auto outline = documents::build_document_outline(content);
    const std::size_t chars = count_chars(content);
    const std::uint32_t tokens = estimate_tokens(content.size());
    if (outline.empty())
        return text_result(str_cat("Document has no headings (~", chars, " characters / ~", tokens,
                                   " tokens). Read it with get_document_content (use page=1, 2, … to paginate a "
                                   "large document)."));

    // The totals cover the whole document, including headings that the chosen depth hides.
    const std::string footer =
        str_cat("\n\n", outline.size(), " sections, ~", chars, " characters / ~", tokens,
                " tokens total. Read one with get_document_content(section=\"#anchor\"); locate content with "
                "semantic_search. Cite sections to the user by their document number when the heading has one "
                "(doc no.), otherwise by heading text.");
    std::vector<std::string> lines;
    lines.reserve(outline.size());
    for (const auto& entry : outline)
        lines.push_back(format_outline_line(content, entry));

    std::string text;
    // Starts at the requested depth and drops one level while the text is too long: 3, then 2,
    // then 1. Depth 1 is accepted at any size, which also keeps the unsigned counter from passing
    // below 1.
    for (std::uint64_t depth = requested;; --depth) {
        text.clear();
        bool first = true;
        for (std::size_t index = 0; index < outline.size(); ++index) {
            if (outline[index].level > depth)
                continue;
            if (!first)
                text += '\n';
            text += lines[index];
            first = false;
        }
        if (depth < requested)
            text += str_cat("\n\n[Outline shown to depth ", depth, " to fit; call get_outline with depth=", depth + 1,
                            " for deeper headings, or read a section directly.]");
        text += footer;
        // Compares bytes with a limit in characters. Bytes are never fewer than characters, so a
        // text that passes here fits.
        if (text.size() <= max_result_chars || depth == 1)
            break;
    }
    return text_result(truncate_chars_trimmed(text, max_result_chars));
}

DocumentToolResult get_document_content(const nlohmann::ordered_json& input, std::string_view content,
                                        std::uint64_t max_result_chars)
{
    if (is_blank(content))
        return text_result("Document is empty. Use append_content to add content.");
    // Page 0 and an absent page both mean page 1, so the subtraction of 1 below cannot wrap.
    const std::uint64_t page = std::max<std::uint64_t>(count_member(input, "page").value_or(1), 1);

    if (const auto section = string_member(input, "section")) {
        const auto outline = documents::build_document_outline(content);
        const auto entry = documents::find_outline_section(outline, *section);
        if (!entry)
            return text_result(str_cat("Section \"", *section,
                                       "\" not found. Call get_outline to list the document's section anchors (e.g. "
                                       "#termination)."));
        const std::string body = documents::section_text(content, *entry);
        const auto parts = split_pages(body, max_result_chars);
        const std::uint64_t n = parts.size();
        // A page past the end gives the last part: with 3 parts and page 5, k is 3 and the note
        // says so. split_pages returns at least one range, so k is at least 1.
        const std::uint64_t k = std::min(page, n);
        const ByteRange part = parts[k - 1];
        const std::string_view part_text = std::string_view(body).substr(part.start, part.end - part.start);
        const std::string header = str_cat("#", entry->anchor, " \"", entry->title, "\"");
        if (n == 1)
            return text_result(str_cat(header, ":\n\n", part_text));
        std::string text = str_cat(header, " \u2014 part ", k, "/", n, ":\n\n", part_text);
        if (k < n)
            text += str_cat("\n\n[Section part ", k, "/", n, ". Call get_document_content(section=\"#", entry->anchor,
                            "\", page=", k + 1, ") for the next part.]");
        else if (page > n)
            text += str_cat("\n\n[Section #", entry->anchor, " has only ", n, " part(s); requested page ", page,
                            " does not exist \u2014 this is the last part.]");
        else
            text += str_cat("\n\n[End of section #", entry->anchor, " (part ", k, "/", n, ").]");
        return text_result(std::move(text));
    }

    const auto pages = split_pages(content, max_result_chars);
    const std::uint64_t n = pages.size();
    // Unlike a section, the whole document does not fall back to its last page; the reply states
    // how many pages there are.
    if (page > n)
        return text_result(str_cat("Page ", page, " is out of range \u2014 the document has ", n, " page(s)."));
    const ByteRange range = pages[page - 1];
    const std::string_view page_text = content.substr(range.start, range.end - range.start);
    if (n == 1)
        return text_result(std::string(page_text));

    // Needed only for the hint of a document with several pages, hence after the return for a
    // single page. The hint names get_outline only if there are headings to list.
    const std::size_t sections = documents::build_document_outline(content).size();
    const std::uint32_t tokens = estimate_tokens(content.size());
    const std::string hint =
        sections > 0 ? str_cat("Document has ", sections, " sections (~", tokens,
                               " tokens total). Use get_outline, then get_document_content(section=\"#anchor\"), or "
                               "semantic_search for targeted queries.")
                     : str_cat("~", tokens, " tokens total. Use semantic_search for targeted queries instead of paging "
                                            "sequentially.");
    // The bracket opened here is closed in both branches below.
    std::string text = str_cat(page_text, "\n\n[Page ", page, "/", n, ". ", hint);
    if (page < n)
        text += str_cat(" Call get_document_content(page=", page + 1, ") for the next page.]");
    else
        text += "]";
    return text_result(std::move(text));
}

// Splits text into adjoining ranges that together cover it without gaps, so a page number finds
// the same text as long as text and limit stay the same. Empty text gives one empty range, never
// an empty list.
std::vector<ByteRange> split_pages(std::string_view text, std::uint64_t max_chars)
{
    // A limit of 8000 gives a budget of 2000 and a window of 8004 bytes; limits below 4 are raised
    // to a budget of 1.
    const std::uint64_t budget = std::max<std::uint64_t>(max_chars / 4, 1);
    if (text.empty())
        return {ByteRange{0, 0}};
    // find_sentence_cut looks at most a character past 4 × budget bytes; handing it only that
    // window keeps the paging linear in the text.
    const std::uint64_t window = budget >= (std::uint64_t{1} << 60) ? text.size() : budget * 4 + 4;
    std::vector<ByteRange> pages;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::string_view rest = text.substr(position, std::min<std::uint64_t>(text.size() - position, window));
        // At least one byte is taken each time, so the loop ends even if no cut is found.
        const std::size_t length = std::max<std::size_t>(find_sentence_cut(rest, budget), 1);
        pages.push_back({position, position + length});
        position += length;
    }
    return pages;
}

} // namespace ostrel::chat_tools
