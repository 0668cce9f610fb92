/*
 * Builds Markdown text by appending numbered sections until the requested size is reached. All
 * wording and every choice of optional block follow from the section number alone, with no random
 * source or clock, so equal sizes give equal text. Changing the word list or the arithmetic
 * therefore changes every generated document.
 */
#include "export/markdown_document_generator.hpp"

#include <string_view>

namespace ostrel::bench {
namespace {

constexpr std::string_view kWords[] = {
    "agreement", "party", "shall", "within", "notice", "payment", "term", "the", "of", "and", "services",
    "liability", "confidential", "information", "data", "provider", "customer", "written", "days", "any",
};

std::string sentence(std::size_t seed, std::size_t words)
{
    std::string text;
    for (std::size_t word_idx = 0; word_idx < words; ++word_idx) {
        if (word_idx > 0)
            text.push_back(' ');
        // 7 and 13 share no factor with the 20 words, so up to 20 words in a row differ and the
        // seeds repeat after 20. Seed 1 picks indexes 7, 0, 13: "the agreement information".
        text.append(kWords[(seed * 7 + word_idx * 13) % std::size(kWords)]);
    }
    return text;
}

} // namespace

std::string generate_markdown_document(std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + 4096);
    // The size is checked only between sections, so the last one is finished and the result
    // overshoots; 0 bytes gives an empty string.
    for (std::size_t section = 0; text.size() < bytes; ++section) {
        const std::string n = std::to_string(section);
        text += "## Section " + n + " {#section-" + n + " .clause}\n\n";
        text += "The " + sentence(section, 12) + " *" + sentence(section + 1, 3) + "* and **" +
                sentence(section + 2, 2) + "**, see [clause " + n + "](#section-" + n + ") and `code " + n +
                "`. Price \"$" + n + "\" -- it's <b>due</b>.\n" + sentence(section + 3, 14) + ".\n\n";
        text += "- " + sentence(section + 4, 6) + "\n- " + sentence(section + 5, 5) + "\n  - nested " +
                sentence(section, 3) + "\n\n";
        text += "1. " + sentence(section + 6, 7) + "\n2. " + sentence(section + 7, 4) + "\n\n";
        text += "- [x] " + sentence(section + 8, 4) + "\n- [ ] ~~" + sentence(section + 9, 3) + "~~\n\n";
        // The remainders vary the mix: section 0 adds only a table, section 17 the fence, quote
        // and HTML but no table.
        if (section % 3 == 0)
            text += "| Item | Amount | Due |\n|------|-------:|:---:|\n| " + sentence(section, 2) + " | " + n +
                    ".00 | day " + n + " |\n| " + sentence(section + 1, 2) + " | 1" + n + ".50 | day 3 |\n\n";
        if (section % 4 == 1)
            text += "```text\n" + sentence(section, 8) + "\n" + sentence(section + 1, 8) + "\n```\n\n";
        if (section % 5 == 2)
            text += "> " + sentence(section + 10, 10) + "\n> " + sentence(section + 11, 6) + "\n\n";
        if (section % 7 == 3)
            text += "<div class=\"formulas\"><div class=\"formula\"><code>total = " + n +
                    " * 2</code><span class=\"formula-result\">" + std::to_string(section * 2) + "</span></div></div>\n\n";
    }
    return text;
}

} // namespace ostrel::bench
