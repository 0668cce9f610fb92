// The one table of the formats the program opens from other programs, and the page's copy of it.

#include "convert/dispatch/import_formats.hpp"

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "convert/dispatch/dispatch.hpp"

namespace ostrel::convert {
namespace {

// The page decides what opening, previewing and converting a file does from its own copy of the
// table; a format added, removed or changed here without that file fails this test, which prints
// the file's whole expected text.
TEST(ImportFormats, ThePageListsEveryFormatAsTheTableDeclaresIt)
{
    nlohmann::ordered_json expected = nlohmann::ordered_json::array();
    for (const auto& format : import_formats())
        expected.push_back({{"extension", format.extension},
                            {"preview", preview_kind_name(format.preview)},
                            {"opensConverted", format.opens_converted},
                            {"converts", format.convert != nullptr}});
    std::ifstream file(OSTREL_PAGE_IMPORT_FORMATS, std::ios::binary);
    ASSERT_TRUE(file) << OSTREL_PAGE_IMPORT_FORMATS;
    const auto page = nlohmann::ordered_json::parse(file, nullptr, false);
    EXPECT_EQ(page, expected) << OSTREL_PAGE_IMPORT_FORMATS << " should read:\n" << expected.dump(2);
}

// The page tells a document it opens as it stands by its own copy of the document formats.
TEST(ImportFormats, ThePageListsEveryDocumentFormatAsTheTableDeclaresIt)
{
    nlohmann::ordered_json expected = nlohmann::ordered_json::array();
    for (const auto& format : document_formats())
        expected.push_back(format.extension);
    std::ifstream file(OSTREL_PAGE_DOCUMENT_FORMATS, std::ios::binary);
    ASSERT_TRUE(file) << OSTREL_PAGE_DOCUMENT_FORMATS;
    const auto page = nlohmann::ordered_json::parse(file, nullptr, false);
    EXPECT_EQ(page, expected) << OSTREL_PAGE_DOCUMENT_FORMATS << " should read:\n" << expected.dump(2);
}

// Each row is whole: a format either converts or says why not, the back end draws an HTML
// preview exactly of the formats the page shows that way, and the lists give the table's order.
TEST(ImportFormats, EveryRowConvertsOrRefusesAndTheListsFollowTheTable)
{
    std::vector<std::string> extensions;
    for (const auto& format : import_formats()) {
        extensions.emplace_back(format.extension);
        EXPECT_NE(format.convert == nullptr, format.refusal.empty()) << format.extension;
        EXPECT_EQ(format.html_preview != nullptr, format.preview == PreviewKind::HtmlFromConversion) << format.extension;
        EXPECT_EQ(find_import_format(format.extension), &format);
    }
    EXPECT_EQ(supported_extensions().import, extensions);
    EXPECT_EQ(supported_extensions().prose, (std::vector<std::string>{"md", "markdown", "txt"}));
    EXPECT_EQ(find_import_format("PDF"), nullptr); // callers lower-case first
    EXPECT_EQ(find_import_format("md"), nullptr);
}

} // namespace
} // namespace ostrel::convert
