/*
 * Finds the dictionary objects that a PDF's cross-reference stream leaves out and builds the bytes
 * of a section listing them. append_xref_section views the file as text and hands it to
 * missing_section, which reads the old stream's dictionary, compares its ranges with the headers
 * found by dictionary_headers, and writes the new section. The reading is done by plain text
 * search, not by a PDF parser, so each helper returns nothing when the text is not in the form it
 * expects. Nearly all of those empty results end missing_section without a section, and the file
 * then goes back as it came.
 */
#include "export/pdf_xref.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ostrel::exporting {

namespace {

// How far past the old stream's offset the ">>" of its dictionary may stand, in bytes; a later one
// makes missing_section give up.
constexpr std::size_t kDictionaryReach = 4096;

bool is_pdf_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The unsigned decimal number at text[at] after any white space; none without a digit or when it
// does not fit in 64 bits.
std::optional<std::uint64_t> number_at(std::string_view text, std::size_t at)
{
    while (at < text.size() && is_pdf_space(text[at]))
        ++at;
    if (at >= text.size() || !is_digit(text[at]))
        return std::nullopt;
    std::uint64_t value = 0;
    for (; at < text.size() && is_digit(text[at]); ++at) {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. With value
        // 1844674407370955161 a next digit 5 still fits and gives UINT64_MAX, while a 6 is
        // refused.
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The number after the first `key` of `dictionary`.
std::optional<std::uint64_t> number_after(std::string_view dictionary, std::string_view key)
{
    const auto at = dictionary.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    // Only the first number is read: "/Root 5 0 R" gives 5, and the generation after it is
    // ignored.
    return number_at(dictionary, at + key.size());
}

// The text from the first "[" after the first `key` through the next "]", brackets included.
std::optional<std::string_view> bracketed_after(std::string_view dictionary, std::string_view key)
{
    const auto at = dictionary.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    const auto open = dictionary.find('[', at + key.size());
    if (open == std::string_view::npos)
        return std::nullopt;
    const auto close = dictionary.find(']', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return dictionary.substr(open, close - open + 1);
}

// The numbers of a bracketed array ("[0 5 7 2]"); none when anything else stands in it.
std::optional<std::vector<std::uint64_t>> numbers_of(std::string_view bracketed)
{
    std::vector<std::uint64_t> numbers;
    // Needs text from bracketed_after, which has "[" first and "]" last, so the scan runs strictly
    // between them. "[]" gives an empty list, not a failure.
    std::size_t at = 1;
    const std::size_t end = bracketed.size() - 1;
    while (at < end) {
        if (is_pdf_space(bracketed[at])) {
            ++at;
            continue;
        }
        if (!is_digit(bracketed[at]))
            return std::nullopt;
        auto value = number_at(bracketed.substr(0, end), at);
        if (!value)
            return std::nullopt;
        numbers.push_back(*value);
        // number_at returns the value but not where it ended, so the digits are stepped over here.
        while (at < end && is_digit(bracketed[at]))
            ++at;
    }
    return numbers;
}

// An object's number and the byte offset of that number's first digit, which is what a
// cross-reference row must point at.
struct Header {
    std::uint64_t number;
    std::uint64_t offset;
};

// The object headers "\n<n> 0 obj" followed (after CR, LF and spaces) by "<<": dictionary and
// stream objects of generation 0 whose header starts a line.
std::vector<Header> dictionary_headers(std::string_view file)
{
    std::vector<Header> headers;
    constexpr std::string_view kMark = " 0 obj";
    for (std::size_t at = file.find(kMark); at != std::string_view::npos; at = file.find(kMark, at + 1)) {
        std::size_t first_digit = at;
        while (first_digit > 0 && is_digit(file[first_digit - 1]))
            --first_digit;
        // Skips a mark without digits before it and a number that does not directly follow LF, the
        // very start of the file included. In "\n12 0 obj" the walk back stops at the "1", so the
        // object is 12 and its offset is that of the "1".
        if (first_digit == at || first_digit == 0 || file[first_digit - 1] != '\n')
            continue;
        std::size_t after = at + kMark.size();
        while (after < file.size() && (file[after] == '\r' || file[after] == '\n' || file[after] == ' '))
            ++after;
        if (file.substr(after, 2) != "<<")
            continue;
        const auto number = number_at(file, first_digit);
        // A number too long for 64 bits is no object any table could list.
        if (!number)
            continue;
        headers.push_back(Header{*number, first_digit});
    }
    return headers;
}

// Writes the /Index pairs, "first count" for each run of consecutive numbers: 3, 4, 7 becomes "3 2
// 7 1". The list must be sorted and free of duplicates, or runs would break apart. The loop goes
// one past the last element so that the final run is written too.
std::string index_text(const std::vector<Header>& listed)
{
    std::string text;
    std::size_t run_start = 0;
    for (std::size_t idx = 1; idx <= listed.size(); ++idx) {
        if (idx < listed.size() && listed[idx].number == listed[idx - 1].number + 1)
            continue;
        if (!text.empty())
            text += ' ';
        text += std::to_string(listed[run_start].number) + ' ' + std::to_string(idx - run_start);
        run_start = idx;
    }
    return text;
}

std::optional<std::string> missing_section(std::string_view file)
{
    const std::uint64_t length = file.size();
    // 1. The previous cross-reference offset.
    const auto startxref = file.rfind("startxref");
    if (startxref == std::string_view::npos)
        return std::nullopt;
    // The 9 is the length of "startxref".
    const auto previous = number_at(file, startxref + 9);
    // The order matters: the offset is known to lie inside the file before it is subtracted from
    // the length, so the subtraction cannot wrap. At least two bytes must remain for the "<<".
    if (!previous || *previous >= length || length - *previous < 2)
        return std::nullopt;
    // 2. Its dictionary.
    const auto open = file.find("<<", *previous);
    if (open == std::string_view::npos)
        return std::nullopt;
    const auto close = file.find(">>", open + 2);
    if (close == std::string_view::npos || close > *previous + kDictionaryReach)
        return std::nullopt;
    const std::string_view dictionary = file.substr(open, close - open);
    // 3. An unfiltered stream, the first and only section.
    if (dictionary.find("/Type/XRef") == std::string_view::npos ||
        dictionary.find("/Filter") != std::string_view::npos || dictionary.find("/Prev") != std::string_view::npos ||
        dictionary.find("/DecodeParms") != std::string_view::npos)
        return std::nullopt;
    // 4. Its size, field widths and runs.
    const auto size = number_after(dictionary, "/Size");
    if (!size)
        return std::nullopt;
    const auto widths_text = bracketed_after(dictionary, "/W");
    const auto widths = widths_text ? numbers_of(*widths_text) : std::nullopt;
    // Rows of a one-byte type, a four-byte offset and a two-byte generation. The new section is
    // written with the same widths.
    if (!widths || *widths != std::vector<std::uint64_t>{1, 4, 2})
        return std::nullopt;
    // Without /Index, a cross-reference stream covers the objects from 0 up to /Size.
    std::vector<std::uint64_t> index{0, *size};
    if (dictionary.find("/Index") != std::string_view::npos) {
        const auto index_brackets = bracketed_after(dictionary, "/Index");
        const auto read = index_brackets ? numbers_of(*index_brackets) : std::nullopt;
        if (!read)
            return std::nullopt;
        index = *read;
    }
    // The array is read as pairs of first number and count; an odd length would make the lambda
    // below read past its end.
    if (index.size() % 2 != 0)
        return std::nullopt;
    auto listed_by_stream = [&index](std::uint64_t number) {
        // Subtracting instead of adding first and count avoids overflow on huge values. The pair 5
        // 3 covers 5 to 7: 7 - 5 is below 3, 8 - 5 is not. Only these ranges are consulted, not
        // the stream's rows.
        for (std::size_t pair = 0; pair < index.size(); pair += 2)
            if (number >= index[pair] && number - index[pair] < index[pair + 1])
                return true;
        return false;
    };
    // 5. The dictionary objects the stream does not list.
    std::vector<Header> missing;
    // The old stream's own header sits at *previous and is not counted as missing.
    for (const auto& header : dictionary_headers(file))
        if (header.number < *size && !listed_by_stream(header.number) && header.offset != *previous)
            missing.push_back(header);
    // 6. Nothing missing.
    if (missing.empty())
        return std::nullopt;
    // 7. In object order, each number once.
    std::stable_sort(missing.begin(), missing.end(),
                     [](const Header& a, const Header& b) { return a.number < b.number; });
    // Two headers with one number leave it open which object is meant, so nothing is appended.
    for (std::size_t idx = 1; idx < missing.size(); ++idx)
        if (missing[idx].number == missing[idx - 1].number)
            return std::nullopt;
    // 8. The catalogue, the information dictionary and the file's identifiers.
    const auto root = number_after(dictionary, "/Root");
    if (!root)
        return std::nullopt;
    const auto info = number_after(dictionary, "/Info");
    const auto id = dictionary.find("/ID") != std::string_view::npos ? bracketed_after(dictionary, "/ID") : std::nullopt;
    // 9. The new stream lists itself; every offset must fit in four bytes.
    missing.push_back(Header{*size, length + 1});
    for (const auto& header : missing)
        if (header.offset > UINT32_MAX)
            return std::nullopt;
    // 10. The section.
    const std::uint64_t count = missing.size();
    std::string section = "\n" + std::to_string(*size) + " 0 obj\n";
    section += "<</Type/XRef/Size " + std::to_string(*size + 1) + "/W[1 4 2]/Index[" + index_text(missing) +
               "]/Prev " + std::to_string(*previous) + "/Root " + std::to_string(*root) + " 0 R";
    if (info)
        section += "/Info " + std::to_string(*info) + " 0 R";
    if (id)
        section += "/ID" + std::string(*id);
    // Each row takes 1 + 4 + 2 = 7 bytes, so two missing objects and the stream itself make 21.
    section += "/Length " + std::to_string(7 * count) + ">>stream\n";
    for (const auto& header : missing) {
        // Type 1 marks an object in use that is stored at a byte offset.
        section += '\x01';
        // Highest byte first, as the format requires: offset 0x00012345 is written as 00 01 23 45.
        for (int shift = 24; shift >= 0; shift -= 8)
            section += static_cast<char>((header.offset >> shift) & 0xff);
        // Generation 0 in two bytes. The explicit length is needed, as a string built from the
        // literal alone would end at the first zero byte.
        section += std::string("\0\0", 2);
    }
    section += "\nendstream\nendobj\nstartxref\n" + std::to_string(length + 1) + "\n%%EOF";
    return section;
}

} // namespace

std::vector<std::uint8_t> append_xref_section(std::vector<std::uint8_t> pdf)
{
    const std::string_view file(reinterpret_cast<const char*>(pdf.data()), pdf.size());
    // The section is a string of its own, so it stays valid when the insert reallocates pdf; the
    // view `file` does not and must not be used after it.
    if (auto section = missing_section(file))
        pdf.insert(pdf.end(), section->begin(), section->end());
    return pdf;
}

} // namespace ostrel::exporting
