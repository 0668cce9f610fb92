// The rules that keep a PDF line from being joined onto the line before it, as one table each.

#include <gtest/gtest.h>

#include "convert/pdf/pdf_labels.hpp"

namespace ostrel::convert {
namespace {

struct LabelCase {
    const char* text;
    bool expected;
};

TEST(PdfLabels, NumberAndLetterLabels)
{
    const LabelCase cases[] = {
        {"1.", true},    {"1.2", true},   {"3.1.4", true}, {"(a)", true},  {"b)", true},     {"iv.", true},
        {"IX:", true},   {"[2]", true},   {"(12)", true},  {"A.", true},   {"1.2.", true},   {"a1.b2", true},
        {"12", false},   {"2024", false}, {"IV", false},   {"1234.5", false}, {"1..2", false}, {"()", false},
        {"", false},     {"abc.", false}, {"ivxlcdmiv.", false}, {"1,5.", false},
    };
    for (const LabelCase& item : cases)
        EXPECT_EQ(is_numbering_label(item.text), item.expected) << item.text;
}

TEST(PdfLabels, LinesThatStartAnItem)
{
    const LabelCase cases[] = {
        {"- bullet", true},
        {"* star", true},
        {"\xE2\x80\xA2" "bullet glued", true},
        {"\xC2\xA7 3 the deposit", true},
        {"\xEF\x82\xB7 private bullet", true},
        {"art. 5 applies", true},
        {"Art. V applies", true},
        {"art. nr 5", true},
        {"Article (b) applies", true},
        {"section lower", false},
        {"art.", false},
        {"art.5 written together", true},
        {"pkt.12 written together", true},
        {"art.x written together", false},
        {"ROZDZIA\xC5\x81 II", true},
        {"Za\xC5\x82\xC4\x85\x63znik Nr 1", true},
        {"1. first", true},
        {"(a) letter", true},
        {"IV. roman", true},
        {"IV Roman followed by a capital", true},
        {"IV roman followed by lower case", false},
        {"12 Apples", true},
        {"12 apples", false},
        {"123456789 Long number", true},
        {"12", false},
        {"  ", false},
        {"", false},
        {"The text", false},
        {"Chapter 3 begins", true},
        {"SCHEDULE A", true},
        {"MIX Up", true},
        {"Ab 12", false},
        {"Words, then", false},
        {"a", false},
        {"7", false},
    };
    for (const LabelCase& item : cases)
        EXPECT_EQ(starts_numbered_item(item.text), item.expected) << item.text;
}

} // namespace
} // namespace ostrel::convert
