#include "convert/pdf/pdf_kept_hyphens.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>

#include "convert/layer0/layer0.hpp"
#include "convert/spelling/spelling_dictionary.hpp"
#include "util/text_case.hpp"
#include "util/utf8.hpp"

namespace ostrel::convert {

namespace {

bool is_ascii_punctuation(char letter)
{
    const auto byte = static_cast<unsigned char>(letter);
    return byte < 0x80 && !((letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'z') ||
                            (letter >= 'A' && letter <= 'Z'));
}

// The word without the ASCII punctuation (hyphens included) around it.
std::string_view bare_span(std::string_view token)
{
    while (!token.empty() && is_ascii_punctuation(token.front()))
        token.remove_prefix(1);
    while (!token.empty() && is_ascii_punctuation(token.back()))
        token.remove_suffix(1);
    return token;
}

// The same in ASCII lower case.
std::string bare_word(std::string_view token)
{
    return ascii_lowercase(bare_span(token));
}

// A word's length and its first and last letters in lower case, folded into one of kSketches
// numbers: two words with different sketches differ.
constexpr std::size_t kSketches = std::size_t{1} << 16;

std::size_t sketch_of(std::string_view word)
{
    const auto first = static_cast<unsigned char>(ascii_lower(word.front()));
    const auto last = static_cast<unsigned char>(ascii_lower(word.back()));
    return (word.size() * 65'599 + first * 257 + last) % kSketches;
}

std::string_view last_token(std::string_view text)
{
    const std::size_t space = text.rfind(' ');
    return space == std::string_view::npos ? text : text.substr(space + 1);
}

std::string_view first_token(std::string_view text) { return text.substr(0, text.find(' ')); }

template <class Visit>
void for_each_word(const std::vector<PdfPageLayout>& pages, Visit visit)
{
    for (const PdfPageLayout& page : pages) {
        for (const TextLine& line : page.lines) {
            std::string_view text = line.text;
            while (!text.empty()) {
                const std::size_t space = text.find(' ');
                visit(text.substr(0, space));
                text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
            }
        }
    }
}

struct Break {
    TextLine* line;
    std::string compound;
    std::string joined;
    std::string spelled; // the joined word as it stands, for the dictionary
};

// The language the document's words are in, from a sample of its first lines; a text too short to
// tell that holds ASCII letters is taken for English.
std::string document_language(const std::vector<PdfPageLayout>& pages)
{
    constexpr std::size_t kSampleBytes = 8'000;
    std::string sample;
    for (const PdfPageLayout& page : pages) {
        for (const TextLine& line : page.lines) {
            sample += line.text;
            sample += '\n';
            if (sample.size() >= kSampleBytes)
                break;
        }
        if (sample.size() >= kSampleBytes)
            break;
    }
    if (auto language = guess_language(sample))
        return *language;
    const bool ascii_letters = std::any_of(sample.begin(), sample.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    return ascii_letters ? "en" : "";
}

} // namespace

void mark_kept_hyphens(std::vector<PdfPageLayout>& pages)
{
    std::vector<Break> breaks;
    for (PdfPageLayout& page : pages) {
        for (std::size_t line_idx = 0; line_idx + 1 < page.lines.size(); ++line_idx) {
            TextLine& line = page.lines[line_idx];
            if (!line.ends_with_hyphen)
                continue;
            const std::string_view before_token = last_token(line.text);
            const std::size_t hyphen_at = utf8::floor_char_boundary(before_token, before_token.size() - 1);
            const std::string_view hyphen = before_token.substr(hyphen_at);
            if (hyphen == "\u00AD")
                continue; // a soft hyphen is only ever a break
            const std::string before = bare_word(before_token.substr(0, hyphen_at));
            const std::string after = bare_word(first_token(page.lines[line_idx + 1].text));
            if (before.empty() || after.empty())
                continue;
            const std::string_view spelled_before = bare_span(before_token.substr(0, hyphen_at));
            const std::string_view spelled_after = bare_span(first_token(page.lines[line_idx + 1].text));
            breaks.push_back(Break{&line, before + std::string(hyphen) + after, before + after,
                                   std::string(spelled_before) + std::string(spelled_after)});
        }
    }
    if (breaks.empty())
        return;
    std::unordered_set<std::string> wanted;
    // Most words of a document have a sketch no wanted word has, and are passed over unread.
    std::vector<bool> wanted_sketch(kSketches, false);
    for (const Break& broken : breaks) {
        for (const std::string* word : {&broken.compound, &broken.joined}) {
            wanted.insert(*word);
            wanted_sketch[sketch_of(*word)] = true;
        }
    }
    std::unordered_set<std::string> found;
    std::string word; // one buffer for every word looked up
    for_each_word(pages, [&](std::string_view token) {
        const std::string_view bare = bare_span(token);
        if (bare.empty() || !wanted_sketch[sketch_of(bare)])
            return;
        word.resize(bare.size());
        std::transform(bare.begin(), bare.end(), word.begin(), ascii_lower);
        if (wanted.contains(word))
            found.insert(word);
    });
    // The dictionary is opened only for a break the document itself does not settle.
    const SpellingDictionary* dictionary = nullptr;
    bool dictionary_sought = false;
    for (const Break& broken : breaks) {
        if (found.contains(broken.joined)) {
            broken.line->keeps_hyphen = false;
            continue;
        }
        if (found.contains(broken.compound)) {
            broken.line->keeps_hyphen = true;
            continue;
        }
        // A dictionary knows words of letters only, a compound's hyphens and apostrophes among
        // them ("type-" / "2" is no word of its own), and is not read for others.
        const bool letters_only = std::none_of(broken.spelled.begin(), broken.spelled.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80 && c != '-' && c != '\'' &&
                   !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        });
        if (!letters_only) {
            broken.line->keeps_hyphen = true;
            continue;
        }
        if (!dictionary_sought) {
            dictionary_sought = true;
            const std::string language = document_language(pages);
            dictionary = language.empty() ? nullptr : spelling_dictionary(language);
        }
        broken.line->keeps_hyphen = dictionary == nullptr || !dictionary->knows(broken.spelled);
    }
}

} // namespace ostrel::convert
