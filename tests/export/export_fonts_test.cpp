// The compiled-in export fonts: the faces of each family, their file names, and that each file is
// the face it is named for (read back from the font's own name table).

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "export/export_fonts.hpp"

namespace ostrel::exporting {
namespace {

// Checks the embedded fonts by reading their bytes as sfnt files instead of trusting the names
// they are stored under. The two integer readers serve font_name, which finds a name inside the
// font, and the first test compares every face of every family with a table of expected rows. The
// other tests cover which suffixes a family answers to, equality with the installed Debian files,
// the choice of a family by key, and the licence texts. The Debian comparison needs those font
// files on the machine that runs it.
std::uint32_t read_u16(std::string_view bytes, std::size_t at)
{
    // Font files are big-endian: the bytes 01 2C give 300. The casts matter where char is signed,
    // since a byte such as 0xFF would otherwise become -1 and spoil the other half.
    return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

// Joins two 16-bit halves, high half first, so 00 01 00 00 gives 65536. The shift works on an
// unsigned value, so a set top bit does not overflow.
std::uint32_t read_u32(std::string_view bytes, std::size_t at)
{
    return (read_u16(bytes, at) << 16) | read_u16(bytes, at + 2);
}

// The Windows-platform (UTF-16BE) English text of `name_id` in the font's "name" table, as ASCII.
std::string font_name(std::string_view bytes, std::uint32_t name_id)
{
    // The sfnt header is 12 bytes long, with the number of tables at offset 4. Nothing here checks
    // bounds beyond what substr does, so the bytes must be a whole font.
    const std::uint32_t tables = read_u16(bytes, 4);
    for (std::uint32_t table_idx = 0; table_idx < tables; ++table_idx) {
        // One 16-byte record per table follows the header, so the record with index 2 starts at
        // 44. It begins with the four-character tag and has the table's offset, counted from the
        // start of the file, at byte 8.
        const std::size_t record = 12 + 16 * table_idx;
        if (bytes.substr(record, 4) != "name")
            continue;
        const std::size_t table = read_u32(bytes, record + 8);
        const std::uint32_t count = read_u16(bytes, table + 2);
        // The strings lie in a shared area whose start is given relative to the name table, and
        // each entry's own offset counts from there.
        const std::size_t strings = table + read_u16(bytes, table + 4);
        for (std::uint32_t name_idx = 0; name_idx < count; ++name_idx) {
            const std::size_t entry = table + 6 + 12 * name_idx;
            // The fields of a 12-byte entry are platform, encoding, language, name ID, length and
            // offset, two bytes each. The encoding at byte 2 is not looked at.
            if (read_u16(bytes, entry) != 3 || read_u16(bytes, entry + 4) != 0x409 ||
                read_u16(bytes, entry + 6) != name_id)
                continue;
            const std::size_t length = read_u16(bytes, entry + 8);
            const std::size_t offset = strings + read_u16(bytes, entry + 10);
            std::string text;
            // The length counts bytes, two per character, and only the low byte of each pair is
            // kept: 00 42 00 6F becomes "Bo". This is right only for characters whose high byte is
            // zero.
            for (std::size_t pos = 0; pos + 1 < length; pos += 2)
                text.push_back(bytes[offset + pos + 1]);
            return text;
        }
    }
    // A name that is not found comes back empty, which matches no row of the table, since each row
    // names a family and a style.
    return {};
}

// A file that cannot be opened reads as an empty string without any error; the comparison with the
// face's bytes is what then fails.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct FaceRow {
    ExportFont font;
    std::string file_name;
    std::string signature; // the sfnt version: TrueType outlines or CFF ("OTTO")
    std::string family;    // name ID 1
    std::string style;     // name ID 2
};

TEST(ExportFonts, EachFaceIsTheFontItIsNamedFor)
{
    // The length must be given, because the first byte is NUL and a plain C string would end
    // before it.
    const std::string true_type("\x00\x01\x00\x00", 4);
    const std::vector<FaceRow> rows = {
        {ExportFont::Lexend, "Lexend.ttf", true_type, "Lexend Deca", "Regular"},
        {ExportFont::Lexend, "Lexend-Bold.ttf", true_type, "Lexend Deca", "Bold"},
        {ExportFont::Atkinson, "Atkinson.ttf", true_type, "Atkinson Hyperlegible", "Regular"},
        {ExportFont::Atkinson, "Atkinson-Bold.ttf", true_type, "Atkinson Hyperlegible", "Bold"},
        {ExportFont::OpenDyslexic, "OpenDyslexic.otf", "OTTO", "OpenDyslexic", "Regular"},
        {ExportFont::OpenDyslexic, "OpenDyslexic-Bold.otf", "OTTO", "OpenDyslexic", "Bold"},
        {ExportFont::LiberationSans, "LiberationSans.ttf", true_type, "Liberation Sans", "Regular"},
        {ExportFont::LiberationSans, "LiberationSans-Bold.ttf", true_type, "Liberation Sans", "Bold"},
        {ExportFont::LiberationSans, "LiberationSans-Italic.ttf", true_type, "Liberation Sans", "Italic"},
        {ExportFont::LiberationMono, "LiberationMono.ttf", true_type, "Liberation Mono", "Regular"},
        {ExportFont::LiberationMono, "LiberationMono-Bold.ttf", true_type, "Liberation Mono", "Bold"},
    };
    // Runs on across the families, so the rows must stand in the order of the loop below and,
    // within a family, in the order of its faces.
    std::size_t row_idx = 0;
    for (ExportFont font : {ExportFont::Lexend, ExportFont::Atkinson, ExportFont::OpenDyslexic, ExportFont::LiberationSans,
                            ExportFont::LiberationMono}) {
        const ExportFontFamily& family = export_font_family(font);
        EXPECT_EQ(family.font, font);
        for (const ExportFontFace& face : family.faces) {
            // Stops the test before it reads past the table when a family has a face with no row.
            // The opposite case, a row without a face, shows in the count after the loops.
            ASSERT_LT(row_idx, rows.size());
            const FaceRow& row = rows[row_idx++];
            SCOPED_TRACE(row.file_name);
            EXPECT_EQ(row.font, font);
            EXPECT_EQ(family.file_name(face), row.file_name);
            // Stops here on an empty or stunted face, since font_name would index into bytes that
            // are not there.
            ASSERT_GT(face.bytes.size(), 1000u);
            EXPECT_EQ(face.bytes.substr(0, 4), row.signature);
            EXPECT_EQ(font_name(face.bytes, 1), row.family);
            EXPECT_EQ(font_name(face.bytes, 2), row.style);
        }
    }
    EXPECT_EQ(row_idx, rows.size());
}

TEST(ExportFonts, OnlyLiberationSansHasAnItalicFace)
{
    for (ExportFont font : {ExportFont::Lexend, ExportFont::Atkinson, ExportFont::OpenDyslexic}) {
        // A missing face is a null pointer, not a fallback to the regular one, so callers must
        // check before using it.
        EXPECT_EQ(export_font_family(font).face(kItalicSuffix), nullptr);
        EXPECT_NE(export_font_family(font).face(kBoldSuffix), nullptr);
    }
    EXPECT_NE(export_font_family(ExportFont::LiberationSans).face(kItalicSuffix), nullptr);
    // Having both a bold and an italic face does not make a combined one; the suffix has to match
    // a face as a whole.
    EXPECT_EQ(export_font_family(ExportFont::LiberationSans).face("-BoldItalic"), nullptr);
}

TEST(ExportFonts, DebianFacesAreCompiledInUnchanged)
{
    const auto& liberation = export_font_family(ExportFont::LiberationSans);
    EXPECT_EQ(liberation.face(kRegularSuffix)->bytes,
              read_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
    EXPECT_EQ(liberation.face(kItalicSuffix)->bytes,
              read_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf"));
    EXPECT_EQ(export_font_family(ExportFont::OpenDyslexic).face(kBoldSuffix)->bytes,
              read_file("/usr/share/fonts/opentype/opendyslexic/OpenDyslexic-Bold.otf"));
    EXPECT_EQ(export_font_family(ExportFont::LiberationMono).face(kRegularSuffix)->bytes,
              read_file("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"));
}

TEST(ExportFonts, KeySelectsItsFamilyExactlyAndEverythingElseLiberationSans)
{
    // Matching is exact, so a capital letter or a trailing space already leads to the default.
    // LiberationMono exists as a family but no key selects it: both spellings tried here give
    // LiberationSans.
    const std::vector<std::pair<std::optional<std::string>, std::string_view>> cases = {
        {"lexend", "Lexend"},
        {"atkinson", "Atkinson"},
        {"opendyslexic", "OpenDyslexic"},
        {"liberation-sans", "LiberationSans"},
        {std::nullopt, "LiberationSans"},
        {"Lexend", "LiberationSans"},
        {"", "LiberationSans"},
        {"arial", "LiberationSans"},
        {"lexend ", "LiberationSans"},
        {"OPENDYSLEXIC", "LiberationSans"},
        {"liberation-mono", "LiberationSans"},
        {"LiberationMono", "LiberationSans"},
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ(resolve_export_font(key).name, name) << key.value_or("(none)");
}

TEST(ExportFonts, EachFamilyShipsItsLicence)
{
    // Entries are compared by position, so the order of the licences counts. There are four for
    // five families, as LiberationMono has no entry of its own.
    const std::vector<std::pair<std::string_view, std::string_view>> wanted = {
        {"Liberation Sans", "Liberation"},
        {"OpenDyslexic", "Bitstream"},
        {"Lexend Deca", "SIL Open Font License"},
        {"Atkinson Hyperlegible", "SIL Open Font License"},
    };
    const auto licences = export_font_licences();
    // Must stop the test on a mismatch, because the loop indexes the licences by the length of
    // `wanted`.
    ASSERT_EQ(licences.size(), wanted.size());
    for (std::size_t licence_idx = 0; licence_idx < wanted.size(); ++licence_idx) {
        EXPECT_EQ(licences[licence_idx].family, wanted[licence_idx].first);
        EXPECT_NE(licences[licence_idx].text.find(wanted[licence_idx].second), std::string_view::npos)
            << licences[licence_idx].family;
    }
}

} // namespace
} // namespace ostrel::exporting
