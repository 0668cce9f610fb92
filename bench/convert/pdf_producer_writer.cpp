/*
 * Builds PDFs byte by byte, with page content in one of three styles: groff's, pdfTeX's or
 * LibreOffice's. A Typesetter breaks random words into justified lines, PageWriter turns them into
 * PDF operators, and RawPdf numbers the objects and writes the file with its cross-reference
 * table. In the LibreOffice style, showing text hands out the subset fonts' codes, so the font
 * objects and their Unicode maps can be written only after the last page. One advance table serves
 * both the line breaking and the fonts' /Widths, so that positions and widths agree.
 */
#include "convert/pdf_producer_writer.hpp"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::bench {

namespace {

constexpr double kLeft = 72;
constexpr double kMeasure = 468; // the width of a line, from kLeft
constexpr double kTop = 720;
constexpr double kBodySize = 10;
constexpr double kLeading = 12;
constexpr int kLinesPerPage = 50;

// In the fonts' single-byte encoding (the Latin-1 letters as the Windows code page has them).
const char* const kWords[] = {"contract", "payment", "party", "clause", "term", "notice", "delivery", "invoice",
                              "liability", "warranty", "shall", "within", "days", "written", "consent", "agreement",
                              "the", "of", "and", "to", "in", "any", "such", "by", "this", "other", "Zahlung",
                              "umowa", "r\xE9sum\xE9", "na\xEFve", "stra\xDF" "e", "Toward", "Wave", "yonder"};

// The advance of every character, in thousandths of the font size: the widths the fonts give.
int advance(unsigned char c)
{
    switch (c) {
    case ' ': return 250;
    case 'i': case 'l': case 'j': case '.': case ',': case '\'': case 't': case 'f': return 278;
    case 'm': case 'w': case 'M': case 'W': return 778;
    default: return c >= 'A' && c <= 'Z' ? 667 : 500;
    }
}

double width_of(const std::string& text, double size)
{
    int units = 0;
    for (const char c : text)
        units += advance(static_cast<unsigned char>(c));
    return units * size / 1000.0;
}

// Kerning inside a word, as pdfTeX writes it: after these capitals before a small letter.
int kerning(char first, char second)
{
    // In thousandths of the font size; a positive number in a TJ array pulls the next letter back,
    // here by 0.83 points at size 10. The small y counts too, so "days" is kerned before its s.
    return (first == 'W' || first == 'T' || first == 'V' || first == 'y') && second >= 'a' && second <= 'z' ? 83 : 0;
}

// Strips the zeros after the point: 72 goes from "72.000" to "72". The three decimals are always
// there, so 720 cannot lose its own zero.
std::string number(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string text = buffer;
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

struct Word {
    std::string text;
    int font = 1; // 1 regular, 2 italic, 3 bold
};

struct Line {
    std::vector<Word> words;
    double extra = 0; // added to every gap between words, in points
};

// The words of a page's paragraphs broken into justified lines; a fifth of the lines end with a
// hyphenated part of a long word.
class Typesetter {
public:
    explicit Typesetter(std::uint32_t seed) : m_random(seed) {}

    Word next_word()
    {
        // What the last line could not hold comes first, in the regular font even if it was drawn
        // in italic.
        if (!m_carry.empty()) {
            Word carried{m_carry, 1};
            m_carry.clear();
            return carried;
        }
        Word word{kWords[m_random() % std::size(kWords)], m_random() % 11 == 0 ? 2 : 1};
        return word;
    }

    // Adds words until one does not fit. That word is carried over whole, or, on every fifth line,
    // split if it is regular, has at least seven bytes and its first half fits with a hyphen:
    // "agreement" gives "agre-" and carries "ement". Each word must be narrower than kMeasure, or
    // the line would come back empty, and body_line reads the first word without a check in the
    // LibreOffice style.
    Line line(bool last_of_paragraph)
    {
        Line line;
        double natural = 0;
        ++m_lines;
        for (;;) {
            Word word = next_word();
            const double space = line.words.empty() ? 0 : width_of(" ", kBodySize);
            const double width = width_of(word.text, kBodySize);
            if (natural + space + width > kMeasure) {
                if (m_lines % 5 == 0 && word.text.size() >= 7 && word.font == 1) {
                    const std::string head = word.text.substr(0, word.text.size() / 2) + "-";
                    if (natural + space + width_of(head, kBodySize) <= kMeasure) {
                        m_carry = word.text.substr(word.text.size() / 2);
                        natural += space + width_of(head, kBodySize);
                        line.words.push_back(Word{head, 1});
                        break;
                    }
                }
                m_carry = word.text;
                break;
            }
            natural += space + width;
            line.words.push_back(std::move(word));
        }
        // A paragraph's last line keeps its natural width, and a single word has no gap to widen.
        // Thirteen words that take 444 points leave 24, so each of the 12 gaps grows by 2.
        if (!last_of_paragraph && line.words.size() > 1)
            line.extra = (kMeasure - natural) / static_cast<double>(line.words.size() - 1);
        return line;
    }

    std::mt19937& random() { return m_random; }

private:
    std::mt19937 m_random;
    // Outlives the line and the page: the next heading or table cell takes it as readily as the
    // next line. m_lines runs on in the same way.
    std::string m_carry;
    int m_lines = 0;
};

// Unescaped, these three characters would end or alter the PDF string: "a(b" becomes "(a\(b)".
std::string literal(const std::string& text)
{
    std::string out = "(";
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

// A subset font's codes, numbered from 1 in the order the characters are first shown.
class SubsetCodes {
public:
    // If "days" is shown first, d, a, y and s get codes 1 to 4 and the result is <01020304>; "say"
    // then gives <040203>. Code 0 stays unused, and two digits hold at most 255 codes.
    std::string hex(const std::string& text)
    {
        std::string out = "<";
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            auto found = m_codes.find(byte);
            if (found == m_codes.end())
                found = m_codes.emplace(byte, static_cast<int>(m_codes.size()) + 1).first;
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02X", found->second);
            out += digits;
        }
        return out + ">";
    }
    const std::map<unsigned char, int>& codes() const { return m_codes; }

private:
    std::map<unsigned char, int> m_codes;
};

// Holds the Typesetter and the subsets by reference, so both must outlive it. They carry on from
// page to page, while m_out and m_mcid start again on each.
class PageWriter {
public:
    PageWriter(PdfProducer producer, Typesetter& typesetter, std::array<SubsetCodes, 3>& subsets)
        : m_producer(producer), m_set(typesetter), m_subsets(subsets)
    {
    }

    std::string page(std::size_t number)
    {
        m_out.clear();
        m_mcid = 0;
        // A pdfTeX page is one text object up to the ET below, so single and body_line write no BT
        // for this producer.
        if (m_producer == PdfProducer::PdfTeX)
            m_out += "BT\n";
        double y = kTop;
        heading("Chapter " + std::to_string(number) + " " + heading_words(), y);
        y -= 2 * kLeading;
        int in_paragraph = 0;
        int paragraphs = 0;
        // Without a table the height ends the page before the count does: from 696, each paragraph
        // takes 8 × 12 + 6 = 102 points, so y is 84 after 48 lines.
        for (int line = 0; line < kLinesPerPage && y > 90; ++line) {
            const bool last = ++in_paragraph == 8;
            body_line(m_set.line(last), y);
            y -= kLeading;
            if (last) {
                in_paragraph = 0;
                y -= kLeading / 2;
                // Paragraphs are counted only for LibreOffice. The third leaves y at 390 and the
                // table returns 324; the page then ends within the sixth, so it gets one table.
                if (m_producer == PdfProducer::LibreOffice && ++paragraphs % 3 == 0 && y > 150)
                    y = table(y);
            }
        }
        footer(number);
        if (m_producer == PdfProducer::PdfTeX)
            m_out += "ET\n";
        return m_out;
    }

private:
    std::string heading_words()
    {
        std::string text;
        for (int i = 0; i < 3; ++i)
            text += (i ? " " : "") + m_set.next_word().text;
        return text;
    }

    void heading(const std::string& text, double y) { single(text, 3, 14, kLeft, y); }

    void footer(std::size_t number)
    {
        const std::string text = std::to_string(number);
        // Centred under the lines: "12" is 10 points wide and starts at 72 + (468 - 10) / 2 = 301.
        single(text, 1, kBodySize, kLeft + (kMeasure - width_of(text, kBodySize)) / 2, 40);
    }

    // One string in one font at one place.
    void single(const std::string& text, int font, double size, double x, double y)
    {
        switch (m_producer) {
        case PdfProducer::Groff:
            m_out += "BT /F" + std::to_string(font) + " " + number(size) + " Tf 1 0 0 1 " + number(x) + " " +
                     number(y) + " Tm " + literal(text) + " Tj ET\n";
            break;
        case PdfProducer::PdfTeX:
            m_out += "/F" + std::to_string(font) + " " + number(size) + " Tf 1 0 0 1 " + number(x) + " " + number(y) +
                     " Tm [" + pdftex_word(text) + "]TJ\n";
            break;
        case PdfProducer::LibreOffice:
            // An MCID may be used once in a page's content, so lines, table cells and single
            // strings share one counter.
            m_out += "/P <</MCID " + std::to_string(m_mcid++) + ">> BDC\n";
            portion(text, font, size, x, y);
            m_out += "EMC\n";
            break;
        }
    }

    // "Wave" becomes "(W)83(ave)". Nothing is escaped here, so the text must have no parentheses
    // or backslashes; the word list and the page numbers have none.
    std::string pdftex_word(const std::string& text)
    {
        std::string out = "(";
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (i > 0 && kerning(text[i - 1], text[i]) != 0)
                out += ")" + std::to_string(kerning(text[i - 1], text[i])) + "(";
            out += text[i];
        }
        return out + ")";
    }

    // BT resets the text position, so Td counts from the page's origin. The hex call also adds new
    // characters to that font's subset.
    void portion(const std::string& text, int font, double size, double x, double y)
    {
        m_out += "BT\n/F" + std::to_string(font) + " " + number(size) + " Tf\n0 0 0 rg\n" + number(x) + " " +
                 number(y) + " Td " + m_subsets[static_cast<std::size_t>(font - 1)].hex(text) + "Tj\nET\n";
    }

    void body_line(const Line& line, double y)
    {
        const double space = width_of(" ", kBodySize);
        switch (m_producer) {
        case PdfProducer::Groff: {
            // The spaces are characters; the justification is an offset after each.
            m_out += "BT /F1 10 Tf 1 0 0 1 " + number(kLeft) + " " + number(y) + " Tm [";
            int font = 1;
            for (std::size_t i = 0; i < line.words.size(); ++i) {
                const Word& word = line.words[i];
                if (word.font != font) {
                    // A TJ array cannot change the font, so it is closed and a new one opened; the
                    // text position carries on. A line that begins in italic starts with an empty
                    // array.
                    m_out += "]TJ /F" + std::to_string(word.font) + " 10 Tf [";
                    font = word.font;
                }
                m_out += literal(word.text + (i + 1 < line.words.size() ? " " : ""));
                // A negative number moves to the right: 2 extra points at size 10 give -200, on
                // top of the space already in the string.
                if (i + 1 < line.words.size() && line.extra > 0)
                    m_out += number(-line.extra * 1000 / kBodySize);
            }
            m_out += "]TJ ET\n";
            break;
        }
        case PdfProducer::PdfTeX: {
            m_out += "/F1 9.9626 Tf 1 0 0 1 " + number(kLeft) + " " + number(y) + " Tm [";
            int font = 1;
            for (std::size_t i = 0; i < line.words.size(); ++i) {
                const Word& word = line.words[i];
                // No space character is written, so the gap holds the space as well: with 2 extra
                // points it is -(2.5 + 2) × 1000 / 9.9626, written as -451.689.
                const double gap = -(space + line.extra) * 1000 / 9.9626;
                if (word.font != font) {
                    m_out += "]TJ /F" + std::to_string(word.font) + " 9.9626 Tf [";
                    font = word.font;
                }
                if (i > 0)
                    m_out += number(gap);
                m_out += pdftex_word(word.text);
            }
            m_out += "]TJ\n";
            break;
        }
        case PdfProducer::LibreOffice: {
            // Portions of up to four words, each placed on its own; a change of font ends one.
            m_out += "/P <</MCID " + std::to_string(m_mcid++) + ">> BDC\n";
            double x = kLeft;
            std::string text;
            double start = x;
            int font = line.words.front().font;
            for (std::size_t i = 0; i < line.words.size(); ++i) {
                const Word& word = line.words[i];
                // The test is on the word's index, not the portion's length: with one italic word,
                // at index 2, the portions hold words 0-1, 2, 3 and 4-7.
                if (!text.empty() && (word.font != font || i % 4 == 0)) {
                    portion(text, font, kBodySize, start, y);
                    text.clear();
                }
                if (text.empty()) {
                    start = x;
                    font = word.font;
                }
                text += word.text;
                x += width_of(word.text, kBodySize);
                if (i + 1 < line.words.size()) {
                    text += ' ';
                    // The string holds a plain space while x gains the stretched gap, so
                    // justification shows only where the next portion starts: after four words
                    // with 2 extra points each, 8 points past the end of the text before it.
                    x += space + line.extra;
                }
            }
            portion(text, font, kBodySize, start, y);
            m_out += "EMC\n";
            break;
        }
        }
    }

    // Three rows of three ruled cells; returns the height below them.
    double table(double y)
    {
        // Three cells of 156 points fill kMeasure, and each box runs from y - 4 to y + 12, where
        // the one above ends. From 390 the baselines are 374, 358 and 342, and 324 is returned.
        for (int row = 0; row < 3; ++row) {
            y -= 16;
            for (int column = 0; column < 3; ++column) {
                const double x = kLeft + column * 156.0;
                m_out += "q 0.5 w 0 0 0 RG " + number(x) + " " + number(y - 4) + " 156 16 re S Q\n";
                m_out += "/TD <</MCID " + std::to_string(m_mcid++) + ">> BDC\n";
                std::string cell = m_set.next_word().text + " " + m_set.next_word().text;
                portion(cell, row == 0 ? 3 : 1, kBodySize, x + 4, y);
                m_out += "EMC\n";
            }
        }
        return y - kLeading * 1.5;
    }

    PdfProducer m_producer;
    Typesetter& m_set;
    std::array<SubsetCodes, 3>& m_subsets;
    std::string m_out;
    int m_mcid = 0;
};

// Collects the file in memory. An id is reserved first, so that other objects can refer to it, and
// gets its body from object or stream in any order; write comes last. Each reserved id needs a
// body, because the table lists it as in use.
class RawPdf {
public:
    int reserve()
    {
        m_offsets.push_back(0);
        return static_cast<int>(m_offsets.size()) - 1;
    }

    void object(int id, const std::string& body)
    {
        // Taken before the append, as the table needs the byte where the object's number begins.
        m_offsets[static_cast<std::size_t>(id)] = m_out.size();
        m_out += std::to_string(id) + " 0 obj\n" + body + "\nendobj\n";
    }

    void stream(int id, const std::string& data)
    {
        // compressBound gives room for the worst case and compress2 puts the real length into
        // size, to which the string is cut before /Length is written.
        uLongf size = compressBound(static_cast<uLong>(data.size()));
        std::string packed(size, '\0');
        if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                      static_cast<uLong>(data.size()), 6) != Z_OK)
            throw std::runtime_error("zlib failed");
        packed.resize(size);
        object(id, "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed +
                       "\nendstream");
    }

    void write(const std::filesystem::path& path, int root)
    {
        const std::size_t xref = m_out.size();
        m_out += "xref\n0 " + std::to_string(m_offsets.size()) + "\n0000000000 65535 f \n";
        for (std::size_t id = 1; id < m_offsets.size(); ++id) {
            char entry[24];
            // An entry must be exactly 20 bytes with its line end, because readers find entry N by
            // multiplying; the space before the newline is part of that.
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", m_offsets[id]);
            m_out += entry;
        }
        m_out += "trailer\n<< /Size " + std::to_string(m_offsets.size()) + " /Root " + std::to_string(root) +
                 " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        std::ofstream file(path, std::ios::binary);
        file.write(m_out.data(), static_cast<std::streamsize>(m_out.size()));
        if (!file)
            throw std::runtime_error("cannot write " + path.string());
    }

    // The header counts in the offsets, so the first object starts at byte 15. The bytes above 127
    // mark the file as binary.
    std::string m_out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";

private:
    // Entry 0 is object 0, the head of the free list, so real ids start at 1.
    std::vector<std::size_t> m_offsets{0};
};

std::string widths_from(int first, int last, const std::function<int(int)>& width)
{
    std::string out = "[";
    for (int code = first; code <= last; ++code)
        out += std::to_string(width(code)) + (code < last ? " " : "");
    return out + "]";
}

std::string font_object(PdfProducer producer, int font, const SubsetCodes& subset, int to_unicode, int descriptor)
{
    static const char* const kType1Names[] = {"Times-Roman", "Times-Italic", "Times-Bold"};
    static const char* const kSubsetNames[] = {"BAAAAA+LiberationSerif", "CAAAAA+LiberationSerif-Italic",
                                               "DAAAAA+LiberationSerif-Bold"};
    const auto index = static_cast<std::size_t>(font - 1);
    // These producers show the text's own bytes in standard fonts, so the subset, the map and the
    // descriptor go unused here.
    if (producer != PdfProducer::LibreOffice)
        return std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + kType1Names[index] +
               " /FirstChar 32 /LastChar 255 /Widths " +
               widths_from(32, 255, [](int code) { return advance(static_cast<unsigned char>(code)); }) +
               " /Encoding /WinAnsiEncoding >>";
    // Indexed by code, with 0 for the unused code 0. A subset that saw only "Wave" gives 0 778 500
    // 500 500 and a /LastChar of 4.
    std::vector<int> widths(subset.codes().size() + 1, 0);
    for (const auto& [byte, code] : subset.codes())
        widths[static_cast<std::size_t>(code)] = advance(byte);
    return std::string("<< /Type /Font /Subtype /TrueType /BaseFont /") + kSubsetNames[index] +
           " /FirstChar 0 /LastChar " + std::to_string(widths.size() - 1) + " /Widths " +
           widths_from(0, static_cast<int>(widths.size()) - 1, [&](int code) { return widths[static_cast<std::size_t>(code)]; }) +
           " /FontDescriptor " + std::to_string(descriptor) + " 0 R /ToUnicode " + std::to_string(to_unicode) + " 0 R >>";
}

std::string to_unicode_map(const SubsetCodes& subset)
{
    std::string out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    out += std::to_string(subset.codes().size()) + " beginbfchar\n";
    for (const auto& [byte, code] : subset.codes()) {
        char entry[32];
        // Holds for the word list, whose bytes above ASCII are 0xDF, 0xE9 and 0xEF. From 0x80 to
        // 0x9F the Windows code page and Latin-1 differ, so such a byte would map to the wrong
        // character.
        std::snprintf(entry, sizeof entry, "<%02X> <%04X>\n", code, byte); // Latin-1 is Unicode's first block
        out += entry;
    }
    return out + "endbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

} // namespace

const char* producer_name(PdfProducer producer)
{
    switch (producer) {
    case PdfProducer::Groff: return "groff";
    case PdfProducer::PdfTeX: return "pdfTeX";
    case PdfProducer::LibreOffice: return "LibreOffice";
    }
    return "";
}

void write_producer_pdf(const std::filesystem::path& path, PdfProducer producer, std::size_t pages)
{
    RawPdf pdf;
    // Ids follow the order of these calls: catalog 1, page tree 2, resources 3, fonts 4 to 6, maps
    // 7 to 9, descriptor 10. Page n then gets 9 + 2n and its content 10 + 2n.
    const int catalog = pdf.reserve();
    const int page_tree = pdf.reserve();
    const int resources = pdf.reserve();
    const std::array<int, 3> fonts{pdf.reserve(), pdf.reserve(), pdf.reserve()};
    const std::array<int, 3> maps{pdf.reserve(), pdf.reserve(), pdf.reserve()};
    const int descriptor = pdf.reserve();
    // The seed does not depend on the page count, so a 30-page file has the same text as the first
    // 30 pages of a 300-page one.
    Typesetter typesetter(21 + static_cast<std::uint32_t>(producer));
    std::array<SubsetCodes, 3> subsets;
    PageWriter writer(producer, typesetter, subsets);
    std::string kids;
    for (std::size_t number = 1; number <= pages; ++number) {
        const int page = pdf.reserve();
        const int content = pdf.reserve();
        pdf.stream(content, writer.page(number));
        pdf.object(page, "<< /Type /Page /Parent " + std::to_string(page_tree) + " 0 R /Resources " +
                             std::to_string(resources) + " 0 R /MediaBox [0 0 612 792] /Contents " +
                             std::to_string(content) + " 0 R >>");
        kids += std::to_string(page) + " 0 R ";
    }
    pdf.object(page_tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    const std::string marked = producer == PdfProducer::LibreOffice ? " /MarkInfo << /Marked true >>" : "";
    pdf.object(catalog, "<< /Type /Catalog /Pages " + std::to_string(page_tree) + " 0 R" + marked + " >>");
    pdf.object(resources, "<< /Font << /F1 " + std::to_string(fonts[0]) + " 0 R /F2 " + std::to_string(fonts[1]) +
                              " 0 R /F3 " + std::to_string(fonts[2]) + " 0 R >> /ProcSet [/PDF /Text] >>");
    // Comes after the pages, when the subsets are full. The maps are written for each producer so
    // that their reserved ids have bodies, though only LibreOffice's fonts refer to them; for the
    // others they list no characters.
    for (std::size_t i = 0; i < 3; ++i) {
        pdf.object(fonts[i], font_object(producer, static_cast<int>(i) + 1, subsets[i], maps[i], descriptor));
        pdf.stream(maps[i], to_unicode_map(subsets[i]));
    }
    pdf.object(descriptor, "<< /Type /FontDescriptor /FontName /BAAAAA+LiberationSerif /Flags 32 /FontBBox "
                           "[-543 -303 1278 981] /ItalicAngle 0 /Ascent 891 /Descent -216 /CapHeight 981 /StemV 80 >>");
    pdf.write(path, catalog);
}

} // namespace ostrel::bench
