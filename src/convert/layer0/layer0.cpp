/*
 * Guesses a document's language and type from its text and file name. The entry point stops at
 * blank Markdown, then runs two independent guesses, either of which may come back empty. Language
 * is decided by counting letters in an opening sample, type by searching a lower-cased mix of
 * heading, opening and file name for keywords.
 */
#include "convert/layer0/layer0.hpp"

#include <unicode/uchar.h>

#include <array>
#include <string>
#include <vector>

#include "util/text_case.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace ostrel::convert {

namespace {

// Keywords are searched for in lower-cased text, so they must be lower case themselves; an empty
// one would match every document.
struct TypeRow {
    std::string_view document_type;
    std::vector<std::string_view> keywords;
};

// Tried in this order. "protokół odbioru" (last row) can never decide: every text holding it
// also holds "protokół" of an earlier row.
const std::array<TypeRow, 14>& type_rows()
{
    // Row order outranks position in the text: "Invoice for a contract" is a contract, since that
    // row is tried first.
    static const std::array<TypeRow, 14> rows{{
        {"contract", {"umowa", "agreement", "contract", "kontrakt"}},
        {"invoice", {"faktura", "invoice", "rechnung"}},
        {"report", {"raport", "report", "bericht", "sprawozdanie"}},
        {"meeting_notes", {"notatka ze spotkania", "minutes", "protokół", "meeting notes"}},
        {"policy", {"regulamin", "terms", "policy", "polityka", "zasady"}},
        {"proposal", {"oferta", "proposal", "quote", "kosztorys"}},
        {"resume", {"cv", "resume", "curriculum vitae", "życiorys"}},
        {"letter", {"letter", "pismo", "korespondencja"}},
        {"specification", {"specyfikacja", "specification", "spec", "opis techniczny"}},
        {"manual", {"instrukcja", "manual", "guide", "poradnik", "tutorial"}},
        {"article", {"artykuł", "article", "esej", "essay"}},
        {"presentation", {"prezentacja", "presentation", "slides"}},
        {"application", {"wniosek", "application", "podanie"}},
        {"acceptance_protocol", {"protokół odbioru", "acceptance protocol", "odbiór"}},
    }};
    return rows;
}

std::u32string code_points(std::string_view text)
{
    std::u32string out;
    utf8::append_code_points(text, out);
    return out;
}

// The three sets share no letter, so one character adds to at most one of the counts.
constexpr std::u32string_view kPolish = U"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";
constexpr std::u32string_view kGerman = U"äöüßÄÖÜ";
constexpr std::u32string_view kFrench = U"éèêëçàùâîôûœæÉÈÊËÇÀÙÂÎÔÛŒÆ";

bool is_ascii_letter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

} // namespace

std::optional<std::string> guess_language(std::string_view markdown)
{
    // The first 2,000 characters, untrimmed.
    std::size_t end = 0;
    // Steps by whole characters, not bytes, so the cut does not split an accented letter.
    for (std::size_t count = 0; count < 2000 && end < markdown.size(); ++count) {
        const auto decoded = utf8::decode_at(markdown, end);
        end += decoded.length;
    }
    const std::u32string sample = code_points(markdown.substr(0, end));
    std::size_t letters = 0, polish = 0, german = 0, french = 0;
    bool any_ascii = false;
    for (char32_t c : sample) {
        // U+00AA (170) is the first letter beyond ASCII, so lower code points need no ICU lookup.
        if (is_ascii_letter(c)) {
            ++letters;
            any_ascii = true;
        } else if (c >= 170 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) {
            ++letters;
        }
        polish += kPolish.find(c) != std::u32string_view::npos;
        german += kGerman.find(c) != std::u32string_view::npos;
        french += kFrench.find(c) != std::u32string_view::npos;
    }
    // With 49 letters, a single accented one would already make up over 2 percent and decide the
    // language.
    if (letters < 50)
        return std::nullopt;
    const double total = static_cast<double>(letters);
    // The share must exceed 1 percent: of 1,000 letters, 10 Polish ones are not enough and 11 are.
    // Polish is tested first, so it wins when several languages pass.
    if (static_cast<double>(polish) / total > 0.01)
        return "pl";
    if (static_cast<double>(german) / total > 0.01)
        return "de";
    if (static_cast<double>(french) / total > 0.01)
        return "fr";
    if (any_ascii)
        return "en";
    return std::nullopt;
}

namespace {

// Returns the whole line, mark included, as a view into `lowered`, which must outlive it. A line
// "## x" does not count, as the second character must be a space.
std::string_view first_level_one_heading(std::string_view lowered)
{
    std::size_t start = 0;
    while (start <= lowered.size()) {
        std::size_t end = lowered.find('\n', start);
        if (end == std::string_view::npos)
            end = lowered.size();
        std::string_view line = lowered.substr(start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.size() >= 2 && line.starts_with("# "))
            return line;
        if (end == lowered.size())
            break;
        start = end + 1;
    }
    return {};
}

std::optional<std::string> guess_document_type(std::string_view markdown, std::string_view source_file_name)
{
    const std::string lowered = unicode_lowercase(markdown);
    std::size_t opening_end = 0;
    for (std::size_t count = 0; count < 500 && opening_end < lowered.size(); ++count)
        opening_end += utf8::decode_at(lowered, opening_end).length;
    // The heading is looked for in the whole document, so a title beyond the 500-character opening
    // still counts. The spaces keep the parts from running together into one word.
    std::string haystack(first_level_one_heading(lowered));
    haystack += ' ';
    haystack += std::string_view(lowered).substr(0, opening_end);
    haystack += ' ';
    haystack += unicode_lowercase(source_file_name);
    for (const auto& row : type_rows())
        for (std::string_view keyword : row.keywords)
            if (haystack.find(keyword) != std::string::npos)
                return std::string(row.document_type);
    return std::nullopt;
}

} // namespace

DocumentMemoryBlock bootstrap_layer0_memory(std::string_view markdown, std::string_view source_file_name)
{
    DocumentMemoryBlock block;
    // A telling file name does not help here: blank Markdown from "faktura.pdf" still gets no
    // type.
    if (trim_white_space(markdown).empty())
        return block;
    block.language = guess_language(markdown);
    block.document_type = guess_document_type(markdown, source_file_name);
    return block;
}

} // namespace ostrel::convert
