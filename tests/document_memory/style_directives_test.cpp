#include "document_memory/style_directives.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel::document_memory {
namespace {

using providers::ChatMessage;

ChatMessage user(std::string text)
{
    return ChatMessage{"user", std::move(text), {}};
}

TEST(DetectStyleDirectives, Cases)
{
    struct Case {
        std::vector<ChatMessage> messages;
        std::optional<std::string> tone_before;
        std::optional<std::string> tone;
        std::optional<std::string> language;
        std::vector<std::string> constraints;
    };
    const Case cases[] = {
        {{user("Please keep a formal tone.")}, std::nullopt, "formal", std::nullopt, {"tone set to formal"}},
        {{user("MAKE IT TECHNICAL")}, std::nullopt, "technical", std::nullopt, {"tone set to technical"}},
        // Requests for a less formal tone contain "formal tone" but ask for the opposite.
        {{user("Please use an informal tone here.")}, std::nullopt, "casual", std::nullopt, {"tone set to casual"}},
        {{user("A less formal tone, please")}, std::nullopt, "casual", std::nullopt, {"tone set to casual"}},
        {{user("Pisz w stylu nieformalnym")}, std::nullopt, "casual", std::nullopt, {"tone set to casual"}},
        {{user("Ton mniej formalny prosz\u0119")}, std::nullopt, "casual", std::nullopt, {"tone set to casual"}},
        {{user("U\u017Cyj stylu formalnego: formalny")}, std::nullopt, "formal", std::nullopt, {"tone set to formal"}},
        // A formal phrase outside the casual one still counts, and the formal group comes first.
        {{user("Not an informal tone: a formal tone.")}, std::nullopt, "formal", std::nullopt, {"tone set to formal"}},
        {{user("more casual, no, more formal")}, std::nullopt, "formal", std::nullopt, {"tone set to formal"}},
        // A phrase inside a longer word matches.
        {{user("technicznym językiem")}, std::nullopt, "technical", std::nullopt, {"tone set to technical"}},
        // The same tone again changes nothing; a switch records old and new.
        {{user("more formal")}, "formal", "formal", std::nullopt, {}},
        {{user("more formal")}, "casual", "formal", std::nullopt, {"tone casual\u2192formal"}},
        // Other roles are ignored.
        {{ChatMessage{"assistant", "make it formal, write in polish", {}}}, std::nullopt, std::nullopt, std::nullopt, {}},
        // Languages: no rule; the later message wins; both kinds in one message.
        {{user("Write in English, please")}, std::nullopt, std::nullopt, "en", {}},
        {{user("pisz po polsku"), user("R\u00C9PONDS EN FRAN\u00C7AIS")}, std::nullopt, std::nullopt, "fr", {}},
        {{user("Bitte auf Deutsch und more casual")}, std::nullopt, "casual", "de", {"tone set to casual"}},
        // Every tone change on the way leaves its rule.
        {{user("make it casual"), user("make it technical")}, std::nullopt, "technical", std::nullopt,
         {"tone set to casual", "tone casual\u2192technical"}},
    };
    for (const Case& c : cases) {
        DocumentMemoryBlock block;
        block.tone = c.tone_before;
        block.language = "pl";
        detect_style_directives(c.messages, block);
        const std::string shown = c.messages.front().content;
        EXPECT_EQ(block.tone, c.tone) << shown;
        EXPECT_EQ(block.language, c.language.value_or("pl")) << shown;
        EXPECT_EQ(block.constraints, c.constraints) << shown;
    }
}

TEST(DetectStyleDirectives, KeepsOnlyTheNewestTenToneChanges)
{
    std::vector<ChatMessage> messages;
    for (int round = 0; round < 6; ++round) {
        messages.push_back(user("more formal"));
        messages.push_back(user("more casual"));
    }
    DocumentMemoryBlock block;
    detect_style_directives(messages, block);
    EXPECT_EQ(block.tone, "casual");
    // "tone set to formal", then alternating changes that repeat: duplicates are not added again.
    EXPECT_EQ(block.constraints,
              (std::vector<std::string>{"tone set to formal", "tone formal\u2192casual", "tone casual\u2192formal"}));

    DocumentMemoryBlock many;
    const char* tones[] = {"more formal", "more casual", "more technical"};
    std::vector<ChatMessage> rotating;
    for (int round = 0; round < 12; ++round)
        rotating.push_back(user(tones[round % 3]));
    many.constraints = {"a", "b", "c", "d", "e", "f", "g", "h"};
    detect_style_directives(rotating, many);
    ASSERT_EQ(many.constraints.size(), 10u);
    EXPECT_EQ(many.constraints.front(), "c");
    EXPECT_EQ(many.constraints.back(), "tone technical\u2192formal");
}

} // namespace
} // namespace ostrel::document_memory
