// The text search's lower-case mapping against ICU's case map in the root locale, for every
// code point alone and in the contexts that decide a capital sigma's form.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/ucasemap.h>

#include "util/text_case.hpp"

namespace ostrel {
namespace {

std::string icu_lower_case(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status),
                                                           &ucasemap_close);
    std::string out(text.size() * 3 + 16, '\0');
    status = U_ZERO_ERROR;
    const int32_t length = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                                                static_cast<int32_t>(text.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string table_lower_case(const std::string& text)
{
    std::string out(max_lowered_size(text.size()), '\0');
    out.resize(lower_case_valid_utf8(text, out.data()));
    return out;
}

std::string utf8_of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(LowerCaseTable, EveryCodePointAloneAndBesideACapitalSigmaLowersAsIcuDoes)
{
    const std::string sigma = "\xCE\xA3";
    std::size_t differences = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const std::string one = utf8_of(c);
        // Alone, between letters, and on each side of a sigma after or before a cased letter or
        // with this code point between them (whether it is cased or case-ignorable decides).
        for (const std::string& text : {one, "A" + one + "b", "A" + sigma + one, one + sigma, "A" + one + sigma,
                                        "A" + one + sigma + one + "b", sigma + one + "A"}) {
            const std::string expected = icu_lower_case(text);
            const std::string lowered = table_lower_case(text);
            if (lowered != expected && ++differences <= 10)
                ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " in \"" << text << "\": \"" << lowered
                              << "\", ICU gives \"" << expected << "\"";
        }
    }
    EXPECT_EQ(differences, 0u);
}

TEST(LowerCaseTable, WholeTextsLowerAsIcuDoes)
{
    const std::vector<std::string> texts = {
        "",
        "Plain ASCII, With Capitals AND DIGITS 0123456789 over more than eight bytes",
        // Greek words ending in a capital sigma, one followed by a mark and punctuation.
        "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 \xCE\x9D\xCE\x9F\xCE\x9C\xCE\x9F\xCE\xA3\xCC\x81. \xCE\xA3\xCE\x91",
        // A sigma after a line end: the line end is neither cased nor ignorable.
        "A\n\xCE\xA3\nb",
        "\xC4\xB0stanbul \xE2\x84\xAA\x65lvin \xC3\x84rger \xE1\xBA\x9E \xC8\xBA \xF0\x90\x90\x80 \xE6\x9C\xAC",
    };
    for (const std::string& text : texts)
        EXPECT_EQ(table_lower_case(text), icu_lower_case(text)) << text;
}

} // namespace
} // namespace ostrel
