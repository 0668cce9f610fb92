// Office and HTML documents that Debian's producers made from sources of ours (pandoc, LibreOffice,
// xsltproc with DocBook's stylesheets; tests/convert/office_producers/make-fixtures remakes them),
// through the import command: each converts to the Markdown and the warnings stored beside it,
// which were read by hand when they were stored. The formulas' stored TeX is what pandoc reads as
// the same MathML as the source's own TeX, which the script checks when it stores it.
//
// With OSTREL_REFRESH_OFFICE_PRODUCERS=1 the stored files are written again instead of compared.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "convert_fixture.hpp"

namespace ostrel::convert::office_producers_test {

namespace fs = std::filesystem;
using nlohmann::json;

struct ProducedDocument {
    const char* name;
    const char* holds;
};

const ProducedDocument kDocuments[] = {
    {"formulas.pandoc.docx", "thirty formulas: functions, styles, accents, braces"},
    {"lists.pandoc.odt", "numbered lists, nested and from a start value, beside bulleted ones"},
    {"clauses.libreoffice.odt", "list styles of styles.xml: letters, roman numerals, levels shown above, continued lists"},
    {"reviewed.libreoffice.rtf", "a deletion, an insertion, a deleted paragraph and a text box"},
    {"faq.docbook.html", "a FAQ laid out in tables, a note's table, a table of data"},
};

const fs::path kFolder = OSTREL_OFFICE_PRODUCER_FILES;

// The file's text; empty when there is no such file.
std::string text_of(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string lines_of(const json& warnings)
{
    std::string lines;
    for (const auto& warning : warnings)
        lines += warning.get<std::string>() + "\n";
    return lines;
}

void store(const fs::path& path, const std::string& text)
{
    if (text.empty()) {
        fs::remove(path);
        return;
    }
    std::ofstream(path, std::ios::binary) << text;
}

class OfficeProducersTest : public testing::ConvertTest {};

TEST_F(OfficeProducersTest, EachDocumentGivesItsStoredMarkdown)
{
    const char* refresh = std::getenv("OSTREL_REFRESH_OFFICE_PRODUCERS");
    for (const ProducedDocument& document : kDocuments) {
        const fs::path source = kFolder / document.name;
        const fs::path copy = home.write(std::string("elsewhere/") + document.name, text_of(source));
        const json preview = ok("convert_for_import", {{"path", copy.string()}});
        const std::string markdown = preview["content"].get<std::string>() + "\n";
        const std::string warnings = lines_of(preview["warnings"]);
        const fs::path stored = kFolder / (std::string(document.name) + ".md");
        const fs::path stored_warnings = kFolder / (std::string(document.name) + ".warnings");
        if (refresh && std::string(refresh) == "1") {
            store(stored, markdown);
            store(stored_warnings, warnings);
            continue;
        }
        EXPECT_EQ(markdown, text_of(stored)) << document.name << ": " << document.holds;
        EXPECT_EQ(warnings, text_of(stored_warnings)) << document.name << ": " << document.holds;
    }
}

} // namespace ostrel::convert::office_producers_test
