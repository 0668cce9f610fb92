// The producer corpus: documents other programs wrote from sources of our own
// (scripts/make-producer-corpus, tests/fixtures/producers/), each converted through the import as a
// user's file is and held to the Markdown stored beside it, `<document>.md`: the text, then a line
// "<!-- warning: ... -->" per warning, or "<!-- refused: ... -->" for a file the import refuses.
// A change that alters any output fails here until the stored Markdown is written again
// (OSTREL_REFRESH_PRODUCER_CORPUS=1 writes it) and the difference is read and committed with it.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert_fixture.hpp"

namespace ostrel::convert {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = OSTREL_PRODUCER_CORPUS;

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The corpus's documents: every file of the folder but the stored Markdown, by name.
std::vector<fs::path> corpus_documents()
{
    std::vector<fs::path> documents;
    for (const auto& entry : fs::directory_iterator(kCorpus))
        if (entry.is_regular_file() && entry.path().extension() != ".md")
            documents.push_back(entry.path());
    std::sort(documents.begin(), documents.end());
    return documents;
}

class ProducerCorpusTest : public testing::ConvertTest {
protected:
    // The import's reading of the document, as its stored Markdown is written.
    std::string import_reading(const fs::path& document)
    {
        const auto answer = call("convert_for_import", {{"path", document.string()}});
        if (!answer.ok)
            return "<!-- refused: " + answer.refusal() + " -->\n";
        std::string reading = answer.value["content"].get<std::string>() + "\n";
        for (const auto& warning : answer.value["warnings"])
            reading += "<!-- warning: " + warning.get<std::string>() + " -->\n";
        return reading;
    }
};

TEST_F(ProducerCorpusTest, EveryDocumentReadsAsItsStoredMarkdown)
{
    const bool refresh = std::getenv("OSTREL_REFRESH_PRODUCER_CORPUS") != nullptr;
    const std::vector<fs::path> documents = corpus_documents();
    ASSERT_GE(documents.size(), 40u) << kCorpus;
    for (const fs::path& document : documents) {
        const std::string reading = import_reading(document);
        const fs::path stored = document.string() + ".md";
        if (refresh) {
            std::ofstream(stored, std::ios::binary) << reading;
            continue;
        }
        ASSERT_TRUE(fs::exists(stored)) << "no stored Markdown for " << document.filename();
        EXPECT_EQ(reading, read_text(stored)) << document.filename();
    }
}

} // namespace
} // namespace ostrel::convert
