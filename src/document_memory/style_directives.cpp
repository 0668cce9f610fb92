/*
 * Scans lower-cased user messages against two fixed phrase tables and writes the tone and language
 * found into the caller's memory block. Each table is searched in its own order, so the position
 * of a phrase in the table, not in the message, settles which one wins. The block is updated
 * message by message, so a later request is compared with what an earlier one has just stored.
 */
#include "document_memory/style_directives.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "document_memory/memory_block.hpp"
#include "util/str_cat.hpp"
#include "util/text_case.hpp"

namespace ostrel::document_memory {
namespace {

// One row of the tone table. Phrases must be lower case, because they are compared with
// lower-cased text.
struct TonePhrase {
    std::string_view phrase;
    std::string_view tone;
    // Longer phrases that contain `phrase` but ask for another tone: an occurrence inside one of
    // them does not count (empty entries are unused).
    std::array<std::string_view, 2> not_within{};
};

constexpr std::string_view kFormal = "formal";
constexpr std::string_view kCasual = "casual";
constexpr std::string_view kTechnical = "technical";

// In the order they are tested. "informal tone" is ours: without it a request for an informal
// tone, once it no longer counts as "formal tone", would set no tone at all.
const std::array<TonePhrase, 20> kTonePhrases = {{
    {"formal tone", kFormal, {{"informal tone", "less formal tone"}}},
    {"more formal", kFormal},
    {"make it formal", kFormal},
    {"formalny", kFormal, {{"nieformalny", "mniej formalny"}}},
    {"bardziej formalnie", kFormal},
    {"ton formalny", kFormal},
    {"casual tone", kCasual},
    {"more casual", kCasual},
    {"make it casual", kCasual},
    {"nieformalny", kCasual},
    {"bardziej nieformalnie", kCasual},
    {"ton nieformalny", kCasual},
    {"less formal", kCasual},
    {"mniej formalny", kCasual},
    {"informal tone", kCasual},
    {"technical tone", kTechnical},
    {"more technical", kTechnical},
    {"make it technical", kTechnical},
    {"techniczny", kTechnical},
    {"bardziej technicznie", kTechnical},
}};

struct LanguagePhrase {
    std::string_view phrase;
    std::string_view code;
};

// A message holding both "in polish" and "in english" yields "en", since the English rows are
// tested first.
const std::array<LanguagePhrase, 12> kLanguagePhrases = {{
    {"write in english", "en"},
    {"pisz po angielsku", "en"},
    {"in english", "en"},
    {"po angielsku", "en"},
    {"write in polish", "pl"},
    {"pisz po polsku", "pl"},
    {"in polish", "pl"},
    {"po polsku", "pl"},
    {"write in german", "de"},
    {"auf deutsch", "de"},
    {"write in french", "fr"},
    {"en fran\u00e7ais", "fr"},
}};

// Whether the occurrence of `phrase` at `pos` of `text` lies inside an occurrence of `longer`.
bool inside(std::string_view text, std::size_t pos, std::string_view phrase, std::string_view longer)
{
    // Tries each place where the phrase sits in the longer one and lines the two up. In "an
    // informal tone", "formal tone" is found at 5 and sits at offset 2 of "informal tone", so the
    // text is compared from 3.
    for (std::size_t offset = longer.find(phrase); offset != std::string_view::npos;
         offset = longer.find(phrase, offset + 1)) {
        // Without the first test, pos - offset would wrap around near the start of the text and
        // substr would throw.
        if (offset <= pos && text.substr(pos - offset, longer.size()) == longer)
            return true;
    }
    return false;
}

// One occurrence outside the longer phrases is enough: "not an informal tone but a formal tone"
// still counts as formal, through its second occurrence.
bool occurs(std::string_view text, const TonePhrase& entry)
{
    for (std::size_t pos = text.find(entry.phrase); pos != std::string_view::npos;
         pos = text.find(entry.phrase, pos + 1)) {
        bool excluded = false;
        for (std::string_view longer : entry.not_within)
            excluded = excluded || (!longer.empty() && inside(text, pos, entry.phrase, longer));
        if (!excluded)
            return true;
    }
    return false;
}

std::optional<std::string_view> requested_tone(std::string_view text)
{
    for (const TonePhrase& entry : kTonePhrases)
        if (occurs(text, entry))
            return entry.tone;
    return std::nullopt;
}

std::optional<std::string_view> requested_language(std::string_view text)
{
    for (const LanguagePhrase& entry : kLanguagePhrases)
        if (text.find(entry.phrase) != std::string_view::npos)
            return entry.code;
    return std::nullopt;
}

} // namespace

void detect_style_directives(std::span<const providers::ChatMessage> messages, DocumentMemoryBlock& block)
{
    for (const providers::ChatMessage& message : messages) {
        // Tone words in messages of other roles are not requests and must not change the block.
        if (message.role != "user")
            continue;
        const std::string text = unicode_lowercase(message.content);
        // An unset tone compares unequal to any value, so the first request passes this test,
        // while repeating the current tone adds no rule.
        if (const auto tone = requested_tone(text); tone && block.tone != *tone) {
            // Built before the assignment below because it quotes the old tone. A casual request
            // followed by a formal one pushes "tone set to casual", then "tone casual→formal".
            const std::string rule = block.tone ? str_cat("tone ", *block.tone, "\u2192", *tone)
                                                : str_cat("tone set to ", *tone);
            block.tone = std::string(*tone);
            push_memory_constraint(block, rule);
        }
        if (const auto language = requested_language(text))
            block.language = std::string(*language);
    }
}

} // namespace ostrel::document_memory
