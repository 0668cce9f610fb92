// The strict Base64 decoder: canonical text decodes, and each fault is named with where it is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/base64.hpp"

namespace ostrel {
namespace {

// One row: an empty `fault` means the text must decode to `bytes`, which lets the empty text stand
// as a valid input.
struct Base64Case {
    std::string text;
    std::string bytes; // when it decodes
    std::string fault; // when it does not
};

TEST(StrictBase64, DecodesCanonicalTextAndNamesEachFault)
{
    // A bad character is reported ahead of a bad length: the data URL row has 26 characters, yet
    // its ':' is named. In "YR==" the R is 17, binary 010001; one byte needs only its top two
    // bits, so the low four must be zero, as in "YQ==" with Q as 16. The last row splits its
    // literal because the hex escape would otherwise take in the A's.
    const std::vector<Base64Case> cases = {
        {"", "", ""},
        {"YQ==", "a", ""},
        {"YWI=", "ab", ""},
        {"YWJj", "abc", ""},
        {"+/8=", "\xFB\xFF", ""},
        {"YWI", "", "length 3 is not a multiple of 4"},
        {"YWJjZA", "", "length 6 is not a multiple of 4"},
        {"YWJj\nZA==", "", "invalid byte 0x0A at offset 4"},
        {"YWJj ZA==", "", "invalid byte 0x20 at offset 4"},
        {"data:image/png;base64,iVBO", "", "invalid character ':' at offset 4"},
        {"YW-j", "", "invalid character '-' at offset 2"},
        {"YQ=a", "", "character 'a' at offset 3 after the padding"},
        {"Y===", "", "too much padding at offset 1"},
        {"====", "", "too much padding at offset 0"},
        {"YR==", "", "unused bits of the character at offset 1 are not zero"},
        {"YWJ=", "", "unused bits of the character at offset 2 are not zero"},
        {"YWJjYR==", "", "unused bits of the character at offset 5 are not zero"},
        {"\xC3\xA9" "AAA", "", "invalid byte 0xC3 at offset 0"},
    };
    for (const Base64Case& row : cases) {
        auto decoded = decode_base64_strict(row.text);
        if (row.fault.empty()) {
            // A fatal check, since the result may be dereferenced only when it holds a value.
            ASSERT_TRUE(decoded) << row.text << ": " << decoded.error().message();
            EXPECT_EQ(*decoded, row.bytes) << row.text;
        } else {
            ASSERT_FALSE(decoded) << row.text;
            EXPECT_EQ(decoded.error().message(), row.fault) << row.text;
        }
    }
}

TEST(StrictBase64, EncodesEveryByteValueBackToItself)
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    // The lengths leave remainders 0, 1 and 2 when divided by 3, so no padding, two signs and one
    // sign all occur; length 256 takes in every byte value.
    for (std::size_t length : {0u, 1u, 2u, 3u, 254u, 255u, 256u}) {
        const std::string part = bytes.substr(0, length);
        auto decoded = decode_base64_strict(encode_base64(part));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, part);
    }
}

} // namespace
} // namespace ostrel
