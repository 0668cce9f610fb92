// The progress event reaches the page's sinks; a payload that cannot be written is logged and
// never fails the download that sent it.

#include <gtest/gtest.h>

#include <mutex>

#include "hub/download_progress.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "shell/event_sink.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::hub {
namespace {

class Recorded final : public EventSink {
public:
    // Dumping throws on text that is not valid UTF-8. That happens before the line is added, so a
    // bad payload leaves the list as it was.
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        std::lock_guard lock(mutex);
        lines.push_back(event + " " + payload.dump());
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

TEST(DownloadProgressEvent, ReachesThePageAndNeverFailsItsCaller)
{
    testing::TempDir home;
    App app(std::make_unique<QueueMainLoop>(), AppPaths{}, {}, home.path());
    // The test keeps its own share of the sink, so it can read the lines after handing it to the
    // app.
    auto sink = std::make_shared<Recorded>();
    app.add_event_sink(sink);
    testing::LogCapture log;

    emit_download_progress(app, {"m", "Q4", 0, 0, "error", "no space left"});
    // The byte FF occurs nowhere in valid UTF-8, so this payload cannot be dumped as JSON.
    EXPECT_NO_THROW(emit_download_progress(app, {"m", "Q4", 0, 0, "error", std::string("bad \xFF byte")}));

    // The main loop is not run in between, so delivery must be complete when the call returns; one
    // line means the second event added none.
    ASSERT_EQ(sink->lines.size(), 1u);
    EXPECT_EQ(sink->lines[0],
              R"(models:download-progress {"model_id":"m","quant":"Q4","downloaded":0,"total":0,"status":"error","error":"no space left"})");
    EXPECT_TRUE(log.contains("ostrel_lib::engine::downloader: [downloader] failed to emit progress: "));
}

} // namespace
} // namespace ostrel::hub
