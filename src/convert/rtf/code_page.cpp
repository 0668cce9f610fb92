/*
 * Reads the code page number from the start of an RTF text and maps single bytes to characters
 * through the table of that page. The two functions share no state: the optional number the first
 * gives is what the second takes, and an empty one makes each byte stand for its own value.
 */
#include "convert/rtf/code_page.hpp"

#include <cstdint>

#include "convert/rtf/code_page_tables.hpp"

namespace ostrel::convert::rtf {

namespace {

constexpr std::size_t kCodePageWindow = 512;
constexpr std::string_view kCodePageWord = "\\ansicpg";

} // namespace

std::optional<CodePage> detect_rtf_code_page(std::string_view rtf)
{
    const std::string_view window = rtf.substr(0, kCodePageWindow);
    const std::size_t at = window.find(kCodePageWord);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::size_t pos = at + kCodePageWord.size();
    std::uint64_t number = 0;
    std::size_t digits = 0;
    // Stops at the first character that is no digit: "\ansicpg1252\deff0" gives 1252.
    for (; pos < window.size() && window[pos] >= '0' && window[pos] <= '9'; ++pos, ++digits) {
        number = number * 10 + static_cast<unsigned>(window[pos] - '0');
        // Checked after each digit, so the 64-bit number cannot overflow however long the run of
        // digits is.
        if (number > 0xFFFF'FFFFu)
            return std::nullopt; // too large for any code page
    }
    if (digits == 0 || number < 1250 || number > 1258)
        return std::nullopt;
    return static_cast<CodePage>(number);
}

char32_t decode_code_page_byte(unsigned char value, std::optional<CodePage> code_page)
{
    if (value < 0x80 || !code_page || *code_page < 1250 || *code_page > 1258)
        return value;
    // Byte 0x80 in code page 1252 is entry 0 of table 2.
    return kCodePageTables[*code_page - 1250][value - 0x80];
}

} // namespace ostrel::convert::rtf
