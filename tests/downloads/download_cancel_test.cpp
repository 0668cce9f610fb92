// Cancels and concurrent attempts: a cancel asked before the download, a cancel and a deletion
// during a stall, and a second attempt of a pair that is downloading.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "downloads/download_fixture.hpp"
#include "downloads/install_model.hpp"

namespace ostrel::testing {
namespace {

class StalledDownload : public DownloadTest {
protected:
    // Starts a download whose file stalls after 1000 bytes and waits until they are in the part file.
    std::future<Answer> start_stalled()
    {
        fakes::HubFile served{model_bytes};
        served.stall_after = 1000;
        serve(served);
        auto running = std::async(std::launch::async, [this] { return download(); });
        for (int i = 0; i < 1000 && part_length() < 1000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(part_length(), 1000u);
        return running;
    }
    std::uintmax_t part_length() const
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(file("Q4_K_M.gguf.part"), error);
        return error ? 0 : size;
    }
};

TEST_F(DownloadTest, ACancelAskedBeforeTheDownloadEndsOnlyTheNextAttempt)
{
    serve_model();
    EXPECT_TRUE(call("cancel_model_download", {{"modelId", kModelId}, {"quant", kQuant}}).ok);
    // Unsafe names are no request at all.
    EXPECT_TRUE(call("cancel_model_download", {{"modelId", "../x"}, {"quant", kQuant}}).ok);
    auto first = download();
    EXPECT_EQ(first.refusal(), "download cancelled");
    EXPECT_EQ(events->lines(), std::vector<std::string>{"cancelled 0 0"});
    EXPECT_FALSE(std::filesystem::exists(folder()));
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_TRUE(download().ok);
}

TEST_F(StalledDownload, ACancelDuringAStallEndsTheTransferAndKeepsThePartForTheNextAttempt)
{
    auto running = start_stalled();
    // A second attempt of the same pair is refused without an event and without touching the part.
    const auto before = events->lines().size();
    auto second = download();
    EXPECT_EQ(second.refusal(), downloads::already_downloading_text(kModelId, kQuant));
    EXPECT_EQ(events->lines().size(), before);

    EXPECT_TRUE(call("cancel_model_download", {{"modelId", kModelId}, {"quant", kQuant}}).ok);
    auto answer = running.get();
    EXPECT_EQ(answer.refusal(), "download cancelled");
    EXPECT_EQ(events->lines().back(), "cancelled 0 0");
    EXPECT_EQ(part_length(), 1000u);

    // The next attempt resumes from the kept bytes.
    hub.clear_requests();
    serve_model();
    auto resumed = download();
    ASSERT_TRUE(resumed.ok) << resumed.refusal();
    EXPECT_EQ(file_requests(), std::vector<std::string>{"bytes=1000-"});
}

TEST_F(StalledDownload, DeletingAPairThatIsDownloadingCancelsItFirst)
{
    auto running = start_stalled();
    auto deleted = call("delete_model", {{"modelId", kModelId}, {"quant", kQuant}});
    ASSERT_TRUE(deleted.ok) << deleted.refusal();
    EXPECT_TRUE(deleted.value.is_null());
    EXPECT_EQ(running.get().refusal(), "download cancelled");
    EXPECT_FALSE(std::filesystem::exists(folder()));
    // The cancel was spent on that download: the next one runs.
    serve_model();
    EXPECT_TRUE(download().ok);
}

} // namespace
} // namespace ostrel::testing
