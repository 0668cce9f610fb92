#pragma once

// The installation of the batch tests: the model-call test app (database, prompt and recipe
// registries, the loopback fake of the cloud proxy as the cloud's origin), the events the page
// would receive, and a cloud provider that reaches the fake.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ostrels/batch/chunker.hpp"
#include "providers/provider_factory.hpp"
#include "shell/event_sink.hpp"
#include "support/model_call_app.hpp"

namespace ostrel::testing {

class RecordedPageEvents final : public EventSink {
public:
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(event + " " + payload.dump());
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class BatchTest : public ModelCallTest {
protected:
    BatchTest() { app->add_event_sink(events); }

    std::shared_ptr<providers::LLMProvider> cloud_provider()
    {
        auto made = providers::create_provider(providers::ProviderType::Cloud, std::string("test-token"), database.get(), *app);
        EXPECT_TRUE(made) << made.error().message();
        return *made;
    }

    // A section as the chunker makes them.
    static batch::BatchSection section(std::uint32_t index, std::uint32_t total, std::vector<std::string> headings,
                                       std::string raw)
    {
        batch::BatchSection made;
        made.index = index;
        made.total = total;
        made.heading_path = std::move(headings);
        made.raw = std::move(raw);
        made.est_tokens = batch::estimate_tokens(made.raw.size());
        return made;
    }

    std::shared_ptr<RecordedPageEvents> events = std::make_shared<RecordedPageEvents>();
};

} // namespace ostrel::testing
