// The answer a conversion child writes and its parent reads: every field comes back byte for byte
// (NUL bytes, bytes that are not UTF-8, pictures), and a cut or padded answer is refused, never
// read past its end.

#include <gtest/gtest.h>

#include "convert/child/child_answer.hpp"

namespace ostrel::convert {
namespace {

// Shared by both tests and only ever appended to, so it is cleared before each answer is written;
// otherwise the next read would start with the bytes of the previous answer.
std::string g_written;

// The sink handed to the write functions: it appends, so an answer may arrive in one piece or
// several, and its true reports every piece as taken.
bool collect_answer(std::string_view bytes)
{
    g_written += bytes;
    return true;
}

TEST(ChildAnswerTest, EveryKindComesBackAsWritten)
{
    ConversionResult result;
    // The length is given because a string built from the bare literal would end at the NUL,
    // leaving "T" instead of six bytes.
    result.title = std::string("T\0itle", 6);
    result.markdown = "# Heading\n\n\xFF\xFE not UTF-8";
    result.source_format = "docx";
    result.source_path = "/home/a/report.docx";
    // The empty warning in the middle must keep its place: a reader that dropped it would return
    // two warnings.
    result.warnings = {"first", "", "third"};
    result.images = {{"img-0123456789ab.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)}, {"img-ba9876543210.jpg", ""}};
    g_written.clear();
    ASSERT_TRUE(write_markdown_answer(result, collect_answer));
    auto read = read_child_answer(g_written);
    ASSERT_TRUE(read) << read.error().message();
    const auto& back = std::get<ConversionResult>(*read);
    EXPECT_EQ(back.title, result.title);
    EXPECT_EQ(back.markdown, result.markdown);
    EXPECT_EQ(back.source_format, result.source_format);
    EXPECT_EQ(back.source_path, result.source_path);
    EXPECT_EQ(back.warnings, result.warnings);
    // Asserted, not just expected, because the lines below index both pictures.
    ASSERT_EQ(back.images.size(), 2u);
    EXPECT_EQ(back.images[0].name, result.images[0].name);
    EXPECT_EQ(back.images[0].bytes, result.images[0].bytes);
    EXPECT_EQ(back.images[1].bytes, "");

    g_written.clear();
    ASSERT_TRUE(write_preview_answer("<html>page</html>", collect_answer));
    EXPECT_EQ(std::get<PreviewAnswer>(*read_child_answer(g_written)).html, "<html>page</html>");
    g_written.clear();
    ASSERT_TRUE(write_refusal_answer("Not a zip archive", collect_answer));
    EXPECT_EQ(std::get<RefusalAnswer>(*read_child_answer(g_written)).message, "Not a zip archive");
}

TEST(ChildAnswerTest, DamagedAnswersAreRefused)
{
    ConversionResult result;
    result.markdown = "text";
    result.warnings = {"w"};
    result.images = {{"img-0123456789ab.png", "bytes"}};
    g_written.clear();
    ASSERT_TRUE(write_markdown_answer(result, collect_answer));
    const std::string whole = g_written;
    // Tries every proper prefix, from the empty answer to the one lacking only its last byte.
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_FALSE(read_child_answer(std::string_view(whole).substr(0, cut))) << "cut at " << cut;
    EXPECT_EQ(read_child_answer(whole + "x").error().message(), "the converter's answer has bytes after its end");
    EXPECT_EQ(read_child_answer("Z").error().message(), "the converter's answer is of no known kind");
    // A count of a billion warnings in a short answer reserves nothing.
    std::string huge = "M";
    for (int field = 0; field < 4; ++field)
        huge += std::string(8, '\0');
    // Lowest byte first this is 0x3B9ACA00, or 1,000,000,000, and no bytes follow it; the explicit
    // 8 keeps the leading NUL from emptying the string.
    huge += std::string("\x00\xCA\x9A\x3B\x00\x00\x00\x00", 8);
    EXPECT_EQ(read_child_answer(huge).error().message(), "the answer's count is larger than its fields");
}

} // namespace
} // namespace ostrel::convert
