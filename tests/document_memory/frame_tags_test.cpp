#include "document_memory/frame_tags.hpp"

#include <gtest/gtest.h>

namespace ostrel::document_memory {
namespace {

TEST(EscapeFrameTags, Cases)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"no angle brackets at all", "no angle brackets at all"},
        // Opening, closing and self-closing forms; the name keeps its case, attributes stay.
        {"<document>x</document>", "\u2039document>x\u2039/document>"},
        {"</Document>", "\u2039/Document>"},
        {"<USER_CONTEXT/>", "\u2039USER_CONTEXT/>"},
        {"<role id=\"a\">", "\u2039role id=\"a\">"},
        {"<document_memory\nx", "\u2039document_memory\nx"},
        // Unicode white space ends a name (no-break space); a zero-width space does not.
        {"<playbook\u00A0x", "\u2039playbook\u00A0x"},
        {"<playbook\u200Bx", "<playbook\u200Bx"},
        // An unfinished tag at the very end.
        {"see <document", "see \u2039document"},
        // Names that only begin with a frame name, or go on with another character.
        {"<documents> <document-1> <document_memory2>", "<documents> <document-1> <document_memory2>"},
        {"<document.> <document:x> <document\">", "<document.> <document:x> <document\">"},
        // A space, punctuation or two slashes after the "<".
        {"< document> <!document> <//document>", "< document> <!document> <//document>"},
        // The first of two "<" has an empty name.
        {"<<document>", "<\u2039document>"},
        // Ordinary HTML, comparisons and links.
        {"<div>a < b, c<d</div> <https://example.org>", "<div>a < b, c<d</div> <https://example.org>"},
        // Letters outside ASCII never belong to a name.
        {"<documént> <documentó>", "<documént> <documentó>"},
        {"<untrusted_content><planning>", "\u2039untrusted_content>\u2039planning>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escape_frame_tags(c.text), c.expected) << c.text;
}

TEST(EscapeFrameTags, EveryFrameNameIsProtected)
{
    for (std::string_view name : FRAME_TAGS) {
        const std::string tag = "<" + std::string(name) + ">";
        EXPECT_EQ(escape_frame_tags(tag), "\u2039" + tag.substr(1)) << name;
    }
}

} // namespace
} // namespace ostrel::document_memory
