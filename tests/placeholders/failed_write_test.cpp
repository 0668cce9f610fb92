// A write that fails after the exclusive create leaves no file under the user's name, so the
// retry can succeed. The failure is made real with a file-size limit on this test process: the
// write past it fails with "File too large".

#include <sys/resource.h>

#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "placeholders/new_file.hpp"
#include "placeholders_fixture.hpp"

namespace ostrel::testing {
namespace {

// Lowers the file-size limit for its lifetime; the signal a write past it raises is ignored,
// so the write fails with EFBIG instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit lowered = m_previous;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previous_handler);
    }

private:
    rlimit m_previous{};
    void (*m_previous_handler)(int) = nullptr;
};

class FailedWriteTest : public PlaceholdersTest {};

TEST_F(FailedWriteTest, TheCreatedFileIsRemovedAndTheRetrySucceeds)
{
    const std::string body(4096, 'b');
    const nlohmann::json args = {{"sourceText", body}, {"values", nlohmann::json::object()},
                                 {"directory", workspace_text()}, {"filename", "letter.md"}};
    {
        FileSizeLimit limit(1000);
        const std::string refusal = refused("generate_filled_document", args);
        EXPECT_TRUE(refusal.starts_with("Failed to save file: File too large")) << refusal;
        EXPECT_FALSE(std::filesystem::exists(workspace() / "letter.md"));

        const std::string series = ok("generate_filled_documents", {{"sourceText", body},
                                                                    {"rows", nlohmann::json::array({nlohmann::json::object()})},
                                                                    {"directory", workspace_text()},
                                                                    {"filenames", {"row.md"}}})["failed"][0]["error"];
        EXPECT_TRUE(series.starts_with("Failed to save file: File too large")) << series;
        EXPECT_FALSE(std::filesystem::exists(workspace() / "row.md"));
    }
    ok("generate_filled_document", args);
    EXPECT_EQ(read_text(workspace() / "letter.md"), body);
    EXPECT_TRUE(listing(workspace()) == std::vector<std::string>{"letter.md"});
}

TEST_F(FailedWriteTest, AnExistingFileIsNeverTouched)
{
    home.write("workspace/kept.pdf", "kept");
    auto outcome = placeholders::create_new_file(workspace() / "kept.pdf", "new");
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message(), "A file with that name already exists: kept.pdf");
    EXPECT_EQ(read_text(workspace() / "kept.pdf"), "kept");
    // A dangling link is an entry too: nothing is created where it points.
    std::filesystem::create_symlink(outside() / "target.pdf", workspace() / "link.pdf");
    outcome = placeholders::create_new_file(workspace() / "link.pdf", "new");
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message(), "A file with that name already exists: link.pdf");
    EXPECT_FALSE(std::filesystem::exists(outside() / "target.pdf"));
    outcome = placeholders::create_new_file(workspace() / "missing" / "a.pdf", "new");
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message(), "Failed to create file: No such file or directory (os error 2)");
}

} // namespace
} // namespace ostrel::testing
