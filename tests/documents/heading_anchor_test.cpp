#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "documents/heading_anchor.hpp"

namespace ostrel::documents {
namespace {

TEST(HeadingAnchor, SingleHeadings)
{
    struct Case {
        std::string text;
        std::string anchor;
        std::optional<std::string> number;
    };
    const Case cases[] = {
        {"Introduction", "introduction", std::nullopt},
        {"1. Scope and Purpose", "1-scope-and-purpose", "1"},
        {"1.2.3 Definitions", "123-definitions", "1.2.3"},
        {"2) Terms", "2-terms", "2"},
        {"1.2.Foo", "12foo", std::nullopt},
        {"**Bold** heading ##", "bold-heading", std::nullopt},
        {"What's new?", "whats-new", std::nullopt},
        {"What\u2019s new?", "whats-new", std::nullopt}, // the curly apostrophe of smart punctuation
        {"\u00DCber uns", "\u00FCber-uns", std::nullopt},
        {"Q&A + FAQ", "qa--faq", std::nullopt},
        {"\u00A7 3 Liability", "3-liability", "3"},
        {"\u00A7 12a", "12a", "12a"},
        {"Artyku\u0142 12", "artyku\u0142-12", "12"},
        {"ARTYKU\u0141 7", "artyku\u0142-7", "7"},
        {"ART.5", "art5", "5"},
        {"Article 3b", "article-3b", "3b"},
        {"IV. Remedies", "iv-remedies", "IV"},
        {"iv. Remedies", "iv-remedies", std::nullopt},
        {"CIVIL matters", "civil-matters", std::nullopt},
        {"MD. Doctor", "md-doctor", std::nullopt}, // D and M are no numerals here
        {"1. Art. 5", "1-art-5", "1"},
        {"!!!", "section", std::nullopt},
        {"", "section", std::nullopt},
        {"   ", "section", std::nullopt},
        {"_*`~~`*_", "section", std::nullopt}, // only emphasis characters
        // Closing hashes: removed after white space, kept when attached; leading ones stay.
        {"Title #", "title", std::nullopt},
        {"C# ##  ", "c", std::nullopt},
        {"Issue#5", "issue5", std::nullopt},
        {"## Already", "already", std::nullopt},
        // Emphasis markers go wherever they stand; a single tilde stays (then is dropped as a symbol).
        {"snake_case_name", "snakecasename", std::nullopt},
        {"a~b~~c", "abc", std::nullopt},
        {"`code` span", "code-span", std::nullopt},
        // Spaces each become a hyphen; other white space is dropped; hyphens are trimmed.
        {"two  spaces", "two--spaces", std::nullopt},
        {"tab\there", "tabhere", std::nullopt},
        {"no\u00A0break", "nobreak", std::nullopt},
        {"- dashed -", "dashed", std::nullopt},
        {"under_score-dash", "underscore-dash", std::nullopt},
        // Non-Latin scripts, case mapping and normalisation.
        {"\u0391\u0399\u03A3\u0398\u0397\u03A3\u0399\u03A3 \u039F\u0394\u039F\u03A3",
         "\u03B1\u03B9\u03C3\u03B8\u03B7\u03C3\u03B9\u03C2-\u03BF\u03B4\u03BF\u03C2", std::nullopt}, // final sigma
        {"\u041F\u0440\u0435\u0434\u043C\u0435\u0442 \u0434\u043E\u0433\u043E\u0432\u043E\u0440\u0430",
         "\u043F\u0440\u0435\u0434\u043C\u0435\u0442-\u0434\u043E\u0433\u043E\u0432\u043E\u0440\u0430", std::nullopt},
        {"\u5951\u7D04\u306E\u6761\u4EF6", "\u5951\u7D04\u306E\u6761\u4EF6", std::nullopt},
        {"\u7B2C\u4E00\u7AE0 \u603B\u5219", "\u7B2C\u4E00\u7AE0-\u603B\u5219", std::nullopt},
        {"\uD55C\uAD6D\uC5B4 \uC81C\uBAA9", "\uD55C\uAD6D\uC5B4-\uC81C\uBAA9", std::nullopt},
        {"\u0627\u0644\u0634\u0631\u0648\u0637 \u0627\u0644\u0639\u0627\u0645\u0629",
         "\u0627\u0644\u0634\u0631\u0648\u0637-\u0627\u0644\u0639\u0627\u0645\u0629", std::nullopt},
        // Devanagari: the vowel sign (Alphabetic) stays, the virama (not Alphabetic) goes.
        {"\u0939\u093F\u0928\u094D\u0926\u0940", "\u0939\u093F\u0928\u0926\u0940", std::nullopt},
        {"Cafe\u0301 menu", "caf\u00E9-menu", std::nullopt}, // NFC composes e + combining acute
        {"\uFB01le \u00B2", "\uFB01le-\u00B2", std::nullopt},  // no compatibility mapping; No is kept
        {"Emoji \U0001F680 launch \u2705", "emoji--launch", std::nullopt},
        {"\U0001F680", "section", std::nullopt},
        {"\u2167 Roman", "\u2177-roman", std::nullopt}, // a letter number, lower-cased
        // Unicode digits count as digits for section numbers.
        {"\u0661.\u0662 Arabic-Indic", "\u0661\u0662-arabic-indic", "\u0661.\u0662"},
        {"1.\u00A0Non-breaking", "1non-breaking", "1"},
        {"1.5", "15", "1.5"},
        {"3\nLine", "3line", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AnchorCounters counters;
        EXPECT_EQ(make_heading_anchor(c.text, counters), c.anchor);
        EXPECT_EQ(detect_heading_number(c.text), c.number);
    }
}

TEST(HeadingAnchor, TrailingEmojiLeavesTrailingHyphenTrimmed)
{
    // The emoji is dropped after the space became a hyphen; the hyphen at the end is trimmed.
    AnchorCounters counters;
    EXPECT_EQ(make_heading_anchor("Launch \U0001F680", counters), "launch");
}

TEST(HeadingAnchor, SeveralHeadingsInOneDocument)
{
    struct Case {
        std::vector<std::string> texts;
        std::vector<std::string> anchors;
    };
    const Case cases[] = {
        {{"Intro", "Intro", "Intro"}, {"intro", "intro-1", "intro-2"}},
        {{"Intro", "Intro 1", "Intro"}, {"intro", "intro-1", "intro-2"}},
        {{"", ""}, {"section", "section-1"}},
        {{"Intro 1", "Intro", "Intro"}, {"intro-1", "intro", "intro-2"}},
        {{"A", "A", "A-1", "A"}, {"a", "a-1", "a-1-1", "a-2"}},
        {{"**Terms**", "Terms", "terms"}, {"terms", "terms-1", "terms-2"}},
    };
    for (const Case& c : cases) {
        AnchorCounters counters;
        std::vector<std::string> anchors;
        for (const std::string& text : c.texts)
            anchors.push_back(make_heading_anchor(text, counters));
        EXPECT_EQ(anchors, c.anchors);
    }
}

TEST(HeadingAnchor, CountersHoldTheNextSuffixOfABase)
{
    AnchorCounters counters;
    make_heading_anchor("Intro", counters);
    make_heading_anchor("Intro", counters);
    make_heading_anchor("Other", counters);
    EXPECT_EQ(counters.at("intro"), 2u);
    EXPECT_EQ(counters.at("intro-1"), 1u);
    EXPECT_EQ(counters.at("other"), 1u);

    AnchorCounters fresh; // a new document starts afresh
    EXPECT_EQ(make_heading_anchor("Intro", fresh), "intro");
}

TEST(CleanHeadingText, Cases)
{
    struct Case {
        std::string text;
        std::string cleaned;
    };
    const Case cases[] = {
        {"  **Bold** heading ##  ", "Bold heading"},
        {"Title\u3000#\u3000", "Title"}, // ideographic spaces are white space
        {"#Tag", "#Tag"},
        {"a ## b ##", "a ## b"},
        {"~strike~ ~~two~~", "~strike~ two"},
        {"a~~~b", "a~b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clean_heading_text(c.text), c.cleaned) << c.text;
}

} // namespace
} // namespace ostrel::documents
