// The batch events as the page receives them, and the batch result JSON, against golden bytes.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ostrels/batch/batch_events.hpp"
#include "ostrels/batch/batch_run_result.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "shell/event_sink.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::batch {
namespace {

// Keeps each event as its name, a space and the dumped payload. The payload is an ordered_json,
// which dumps keys in the order they were inserted, so the golden lines fix the key order too.
class RecordedEvents final : public EventSink {
public:
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        lines.push_back(event + " " + payload.dump());
    }
    std::vector<std::string> lines;
};

// Stands for a page that can no longer be reached: each delivery throws.
class FailingSink final : public EventSink {
public:
    void deliver(const std::string&, const nlohmann::ordered_json&) override
    {
        throw std::runtime_error("the page is gone");
    }
};

class BatchEvents : public ::testing::Test {
protected:
    BatchEvents()
    {
        AppPaths paths;
        paths.data_dir = home.path() / "data";
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{}, home.path());
    }

    // Declared before app because members are destroyed in reverse order: the app goes first and
    // its directory after it. The constructor also needs the directory to exist when it builds the
    // paths.
    testing::TempDir home;
    std::unique_ptr<App> app;
};

TEST_F(BatchEvents, PayloadsCarryTheIdIndexTotalAndExactlyOneOfRawAndError)
{
    // The test keeps its own shared pointer, so it can read the lines after handing the sink to
    // the app.
    auto recorded = std::make_shared<RecordedEvents>();
    app->add_event_sink(recorded);
    BatchEventSink sink(*app, "run-7");
    sink.on_progress(4, 9);
    sink.on_chunk_result(4, 9, SectionOutcome::succeeded("answer \"quoted\""));
    sink.on_progress(5, 9);
    sink.on_chunk_result(5, 9, SectionOutcome::failed("The answer was cut off at the output limit (stop_reason max_tokens)."));
    sink.on_chunk_result(6, 9, SectionOutcome::succeeded(""));
    // The whole list is compared, so a missing, extra or reordered event fails. Index 6 has no
    // progress line because on_progress was not called for it; a chunk result sends none of its
    // own. The lines are read without turning the main loop, so delivery has to be complete when
    // the calls return.
    EXPECT_EQ(recorded->lines, (std::vector<std::string>{
        R"(ostrels:batch_progress {"execution_id":"run-7","index":4,"total":9})",
        R"(ostrels:batch_chunk_result {"execution_id":"run-7","index":4,"total":9,"raw":"answer \"quoted\""})",
        R"(ostrels:batch_progress {"execution_id":"run-7","index":5,"total":9})",
        R"(ostrels:batch_chunk_result {"execution_id":"run-7","index":5,"total":9,"error":"The answer was cut off at the output limit (stop_reason max_tokens)."})",
        R"(ostrels:batch_chunk_result {"execution_id":"run-7","index":6,"total":9,"raw":""})",
    }));
}

TEST_F(BatchEvents, AnEventThatCannotBeSentIsDropped)
{
    app->add_event_sink(std::make_shared<FailingSink>());
    auto recorded = std::make_shared<RecordedEvents>();
    app->add_event_sink(recorded);
    BatchEventSink sink(*app, "run-8");
    // The sink's exception must end inside the batch event sink; if it came out here, a lost page
    // would break off the batch run.
    EXPECT_NO_THROW(sink.on_progress(0, 1));
    EXPECT_NO_THROW(sink.on_chunk_result(0, 1, SectionOutcome::succeeded("x")));
}

TEST(BatchRunResultJson, KeysInOrderAndRetryOnlyWithAToken)
{
    // Only the content is set, so the other values in the JSON are the defaults of the struct.
    // There is no retry key at all, not a null one.
    BatchRunResult done;
    done.content = "Merged.";
    EXPECT_EQ(to_json(done).dump(),
              R"({"content":"Merged.","output_type":"text","failed_sections":[],"cancelled":false,"cut_off":false})");

    BatchRunResult cancelled;
    cancelled.cancelled = true;
    cancelled.output_type = OutputType::Json;
    EXPECT_EQ(to_json(cancelled).dump(),
              R"({"content":"","output_type":"json","failed_sections":[],"cancelled":true,"cut_off":false})");

    // A run of two sections where section 1 failed: its index stands in failed_sections and in the
    // token's failed list, while the answer of section 0 travels in preserved and need not be
    // asked for again.
    BatchRunResult partial;
    partial.content = "[]";
    partial.output_type = OutputType::PlaybookVerdicts;
    partial.failed_sections = {1};
    BatchRetryState token;
    token.ostrel_id = "playbook-check";
    token.content_hash = "0123456789abcdef";
    token.chunk_target = 24000;
    token.failed = {1};
    token.preserved = {{0, {"A"}, "r0"}};
    token.token_ratio_permille = 1000;
    token.playbook = PlaybookRetry{"/w/p.playbook.md", "sha256:ab", 15};
    // Written out as given; the serialiser does not compute it from the other fields.
    token.mac = "00ff";
    partial.retry = token;
    // The adjacent raw literals join into one string without line breaks. The retry object stands
    // between cancelled and cut_off, so cut_off stays the last key with or without it.
    EXPECT_EQ(to_json(partial).dump(),
              R"({"content":"[]","output_type":"playbook_verdicts","failed_sections":[1],"cancelled":false,)"
              R"("retry":{"ostrel_id":"playbook-check","content_hash":"0123456789abcdef","chunk_target":24000,)"
              R"("failed":[1],"preserved":[{"index":0,"heading_path":["A"],"raw":"r0"}],"token_ratio_permille":1000,)"
              R"("playbook":{"path":"/w/p.playbook.md","hash":"sha256:ab","group_size":15},"mac":"00ff"},"cut_off":false})");

    BatchRunResult cut;
    cut.content = "Long";
    cut.cut_off = true;
    cut.output_type = OutputType::Annotations;
    EXPECT_EQ(to_json(cut).dump(),
              R"({"content":"Long","output_type":"annotations","failed_sections":[],"cancelled":false,"cut_off":true})");
}

} // namespace
} // namespace ostrel::batch
