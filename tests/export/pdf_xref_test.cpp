// The cross-reference section on synthetic PDFs from a small builder: a file whose one
// cross-reference stream (unfiltered, /W [1 4 2]) lists some objects and leaves others out.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/pdf_xref.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

// A PDF of one empty page: catalogue 1, pages 2, page 3, information 4, then `extra_objects`
// (number and body text), then the cross-reference stream as object `size` - 1.
struct XrefFixture {
    // Written as `/Size`, and also decides the number of the stream object, `size` - 1. With 8 the
    // stream is object 7, and the default run {0, 5} lists 0 to 4, so objects 5 and 6 are in the
    // file but not in its cross-reference.
    std::uint64_t size = 8;
    // The runs the stream lists; empty: no /Index key (the default 0 and /Size).
    std::vector<std::uint64_t> index{0, 5};
    // When false, the key is not written and the entries cover 0 up to `size` - 1, whatever
    // `index` holds.
    bool write_index = true;
    std::vector<std::pair<int, std::string>> extra_objects{{5, "<</Kind/Five>>"}, {6, "<</Kind/Six>>"}};
    // What goes between "<<" and "/Size" of the stream's dictionary, and after its last key.
    std::string type = "/Type/XRef";
    // This and the strings around it go into the dictionary exactly as given, so a case can change
    // one key's spelling or value and leave the rest alone. The entries themselves keep their
    // widths of 1, 4 and 2 bytes even when this says otherwise.
    std::string widths = "/W[1 4 2]";
    std::string more_keys = "/Info 4 0 R/ID[<00ff><00ff>]";
    std::string header_separator = "\n"; // before each object's number
    bool classic_table = false;

    // Writes the objects first and notes where each begins, because the cross-reference that
    // follows needs those offsets. The result ends in "%%EOF" and a newline.
    std::string build() const
    {
        std::string file = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
        std::map<std::uint64_t, std::size_t> offsets;
        // Replaces the newline that ends the file so far with `header_separator`. With the default
        // the file stays as it was; with "\r" or " " the object's header no longer follows a
        // newline. The offset is taken after the separator, so it points at the first digit of the
        // number.
        auto object = [&](std::uint64_t number, const std::string& body) {
            if (!file.empty() && file.back() == '\n')
                file.pop_back();
            file += header_separator;
            offsets[number] = file.size();
            file += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
        };
        object(1, "<</Type/Catalog/Pages 2 0 R>>");
        object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
        object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>");
        object(4, "<</Producer(fixture)>>");
        for (const auto& [number, body] : extra_objects)
            object(static_cast<std::uint64_t>(number), body);
        const std::uint64_t own = size - 1;
        // This form has no stream object: the table and trailer take its place, and `startxref`
        // names the table.
        if (classic_table) {
            const std::size_t table = file.size();
            file += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
            for (std::uint64_t number = 1; number < size; ++number) {
                char line[32];
                // A table entry is exactly 20 bytes: ten digits, a space, five digits, a space,
                // the letter, a space and the newline. The buffer of 32 holds that and the closing
                // null.
                std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets.contains(number) ? offsets.at(number) : 0);
                file += line;
            }
            file += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" +
                    std::to_string(table) + "\n%%EOF\n";
            return file;
        }
        // The stream's own header follows a newline whatever separator the other objects have.
        if (!file.empty() && file.back() == '\n')
            file.pop_back();
        file += "\n";
        const std::size_t stream_offset = file.size();
        // Recorded before the entries are made, so that a run reaching object `size` - 1, such as
        // {0, 8}, can list the stream itself.
        offsets[own] = stream_offset;
        std::string entries;
        const std::vector<std::uint64_t> runs = write_index ? index : std::vector<std::uint64_t>{0, size};
        // Takes `index` in pairs of first number and count. A number left over at the end, as in
        // {0, 5, 7}, adds no entries, though it is still printed in the `/Index` text below.
        for (std::size_t pair = 0; pair + 1 < runs.size(); pair += 2)
            for (std::uint64_t number = runs[pair]; number < runs[pair] + runs[pair + 1]; ++number) {
                // Object 0 is the head of the free list and never in use. A listed number that has
                // no object is written as free too: type 0, offset 0 and generation 65535.
                const bool in_use = number != 0 && offsets.contains(number);
                const std::uint64_t offset = in_use ? offsets.at(number) : 0;
                entries += static_cast<char>(in_use ? 1 : 0);
                // The offset goes out in four bytes, highest first, as the format demands: 300
                // becomes 00 00 01 2c.
                for (int shift = 24; shift >= 0; shift -= 8)
                    entries += static_cast<char>((offset >> shift) & 0xff);
                // The length is passed because a string made from the bare literal would end at
                // its first null byte and be empty, leaving the entry two bytes short.
                entries += in_use ? std::string("\0\0", 2) : std::string("\xff\xff", 2);
            }
        std::string index_text;
        for (std::size_t idx = 0; idx < index.size(); ++idx)
            index_text += (idx == 0 ? "" : " ") + std::to_string(index[idx]);
        // Each entry is 7 bytes, so the default run of five gives `/Length` 35.
        file += std::to_string(own) + " 0 obj\n<<" + type + "/Size " + std::to_string(size) + widths +
                (write_index ? "/Index[" + index_text + "]" : "") + "/Root 1 0 R" + more_keys +
                "/Length " + std::to_string(entries.size()) + ">>stream\n" + entries + "\nendstream\nendobj\n";
        file += "startxref\n" + std::to_string(stream_offset) + "\n%%EOF\n";
        return file;
    }
};

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }
std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Returns 0 only when qpdf ran and had nothing to report. A missing qpdf also gives a value other
// than 0, so the tests that call this need it on the path. `dir` has to live until the command has
// finished, as it holds the file being checked.
int qpdf_check(const std::string& file)
{
    testing::TempDir dir;
    const auto path = dir.write("checked.pdf", file);
    const std::string command = "qpdf --check '" + path.string() + "' > /dev/null 2>&1";
    return std::system(command.c_str());
}

TEST(PdfXref, TheExampleGetsItsSectionByteForByte)
{
    const XrefFixture fixture;
    const std::string before = fixture.build();
    const std::string after = text_of(exporting::append_xref_section(bytes_of(before)));
    ASSERT_GT(after.size(), before.size());
    // The section may only be added at the end. Every offset already in the file counts from its
    // start, so a single byte inserted or removed earlier would make them wrong.
    ASSERT_EQ(after.compare(0, before.size(), before), 0) << "bytes already there were changed";

    // The search includes the newline in front, so that "7 0 obj" cannot match the end of "17 0
    // obj". Adding 1 steps over that newline to the number, where offsets point.
    const auto old_stream = before.rfind("\n7 0 obj") + 1;
    const auto five = before.find("\n5 0 obj") + 1;
    const auto six = before.find("\n6 0 obj") + 1;
    // One entry as the section must hold it: type 1 for an object in use, the offset in four bytes
    // with the highest first, then generation 0 in two.
    auto entry = [](std::size_t offset) {
        std::string bytes = "\x01";
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((offset >> shift) & 0xff);
        return bytes + std::string("\0\0", 2);
    };
    // The new stream takes the old `/Size`, 8, as its number, so the size grows to 9. "5 2" covers
    // objects 5 and 6, "8 1" the new stream itself, and three entries of 7 bytes make 21. The
    // section opens with a newline, so its object begins at `before.size() + 1`. The old stream,
    // object 7, gets no entry but is reached through `/Prev`.
    const std::string expected = "\n8 0 obj\n<</Type/XRef/Size 9/W[1 4 2]/Index[5 2 8 1]/Prev " +
                                 std::to_string(old_stream) + "/Root 1 0 R/Info 4 0 R/ID[<00ff><00ff>]/Length 21>>stream\n" +
                                 entry(five) + entry(six) + entry(before.size() + 1) +
                                 "\nendstream\nendobj\nstartxref\n" + std::to_string(before.size() + 1) + "\n%%EOF";
    EXPECT_EQ(after.substr(before.size()), expected);
    EXPECT_EQ(qpdf_check(after), 0);
}

TEST(PdfXref, SectionsForEachShapeOfFile)
{
    struct Case {
        const char* name;
        XrefFixture fixture;
        // The section's /Index text, or none when the file must come back unchanged.
        std::optional<std::string> index;
    };
    // Starts from the default fixture and applies one change, so each case differs from a file
    // that does get a section only in what its lambda sets.
    auto with = [](auto change) {
        XrefFixture fixture;
        change(fixture);
        return fixture;
    };
    const std::vector<Case> cases = {
        {"runs of several objects", with([](XrefFixture& f) {
             // The stream is object 12 and lists 0 to 2 and 6 to 8. Left out are 3, 4 and 5 as one
             // run of three and 9 and 10 as a run of two; 11 does not exist. The new stream is 13,
             // hence "3 3 9 2 13 1".
             f.size = 13;
             f.index = {0, 3, 6, 3};
             f.extra_objects = {{5, "<<>>"}, {9, "<</A 1>>"}, {10, "<<>>"}};
         }),
         "3 3 9 2 13 1"},
        {"no /Index: 0 and /Size", with([](XrefFixture& f) {
             // Without the key the entries cover 0 to 7. The extra object's number, 9, lies beyond
             // `/Size`, so nothing is left to add.
             f.write_index = false;
             f.extra_objects = {{9, "<<>>"}};
         }),
         std::nullopt},
        {"without /Info and /ID", with([](XrefFixture& f) { f.more_keys = ""; }), "5 2 8 1"},
        {"a stream object is listed", with([](XrefFixture& f) { f.extra_objects = {{5, "<</Length 2>>stream\nab\nendstream"}}; }),
         "5 1 8 1"},
        {"header followed by CR LF and spaces", with([](XrefFixture& f) { f.extra_objects = {{5, "\r\n  <<>>"}}; }),
         "5 1 8 1"},
        {"everything listed already", with([](XrefFixture& f) { f.index = {0, 8}; }), std::nullopt},
        {"an array object is not a dictionary", with([](XrefFixture& f) { f.extra_objects = {{5, "[1 2]"}}; }),
         std::nullopt},
        {"a number object", with([](XrefFixture& f) { f.extra_objects = {{5, "42"}}; }), std::nullopt},
        {"a string object", with([](XrefFixture& f) { f.extra_objects = {{5, "(text)"}}; }), std::nullopt},
        {"headers after a CR alone", with([](XrefFixture& f) { f.header_separator = "\r"; }), std::nullopt},
        {"headers after a space", with([](XrefFixture& f) { f.header_separator = " "; }), std::nullopt},
        {"objects at or above /Size", with([](XrefFixture& f) { f.extra_objects = {{8, "<<>>"}, {20, "<<>>"}}; }),
         std::nullopt},
        {"two headers of one number", with([](XrefFixture& f) { f.extra_objects = {{5, "<<>>"}, {5, "<</B 2>>"}}; }),
         std::nullopt},
        {"a filter", with([](XrefFixture& f) { f.more_keys = "/Filter/FlateDecode"; }), std::nullopt},
        {"decode parameters", with([](XrefFixture& f) { f.more_keys = "/DecodeParms<</Columns 7>>"; }), std::nullopt},
        {"a previous section", with([](XrefFixture& f) { f.more_keys = "/Prev 9"; }), std::nullopt},
        {"other field widths", with([](XrefFixture& f) { f.widths = "/W[1 3 1]"; }), std::nullopt},
        {"/Type /XRef with a space", with([](XrefFixture& f) { f.type = "/Type /XRef"; }), std::nullopt},
        {"an odd /Index", with([](XrefFixture& f) { f.index = {0, 5, 7}; }), std::nullopt},
        {"a classic xref table", with([](XrefFixture& f) { f.classic_table = true; }), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = c.fixture.build();
        const std::string after = text_of(exporting::append_xref_section(bytes_of(before)));
        // The refused cases compare the whole file: nothing at all may be appended, not even a
        // newline.
        if (!c.index) {
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_GT(after.size(), before.size());
        EXPECT_EQ(after.compare(0, before.size(), before), 0);
        const std::string section = after.substr(before.size());
        EXPECT_NE(section.find("/Index[" + *c.index + "]"), std::string::npos) << section;
        // The last offset has to lead to the new stream, since a reader starts there and goes on
        // to the older one through `/Prev`.
        EXPECT_TRUE(section.ends_with("startxref\n" + std::to_string(before.size() + 1) + "\n%%EOF"));
        EXPECT_EQ(qpdf_check(after), 0);
    }
}

// `body` + "startxref" + an offset that names the file's own last byte.
std::string last_byte_offset(const std::string& body)
{
    // The offset's own digits are part of the file's length, so each digit count is tried until it
    // agrees with the number it produces. For a body of 500 bytes, three digits give 500 + 10 + 3
    // + 6 = 519 bytes, and the last byte is 518, which has three digits.
    for (std::size_t digits = 1; digits < 12; ++digits) {
        const std::size_t length = body.size() + 10 + digits + 6;
        if (std::to_string(length - 1).size() == digits)
            return body + "startxref\n" + std::to_string(length - 1) + "\n%%EOF";
    }
    return body;
}

TEST(PdfXref, BrokenEndsLeaveTheFileAlone)
{
    // Objects 5 and 6 are missing from this file's cross-reference, so with its end intact it
    // would be given a section. When a case comes back unchanged, its broken end is the reason.
    const std::string good = XrefFixture{}.build();
    const auto startxref = good.rfind("startxref");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no startxref", good.substr(0, startxref)},
        {"no number after it", good.substr(0, startxref) + "startxref\n%%EOF"},
        {"an offset past the end", good.substr(0, startxref) + "startxref\n999999\n%%EOF"},
        {"an offset to the last byte", last_byte_offset(good.substr(0, startxref))},
        {"no dictionary after the offset", good.substr(0, startxref) + "startxref\n" + std::to_string(startxref) + "\n%%EOF"},
        {"", ""},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        // The input must come back byte for byte, without a crash or a read outside the file, even
        // when the offset points past the end or at the last byte.
        EXPECT_EQ(text_of(exporting::append_xref_section(bytes_of(file))), file);
    }
}

TEST(PdfXref, ADictionaryBeyondItsReachLeavesTheFileAlone)
{
    XrefFixture fixture;
    // Spaces are allowed between the keys of a dictionary, so the file stays well formed. They
    // only push `/Size` and the keys after it more than 4,100 bytes away from the start of the
    // dictionary.
    fixture.type = "/Type/XRef" + std::string(4100, ' ');
    const std::string before = fixture.build();
    EXPECT_EQ(text_of(exporting::append_xref_section(bytes_of(before))), before);
}

} // namespace
} // namespace ostrel
