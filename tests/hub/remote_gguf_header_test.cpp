// The GGUF header of a hub file read by ranged requests against the fake hub: one window, a
// window grown to what the parser asks for, the budget refused before its request, a file that
// ends inside its header, a server that ignores Range, redirects without the token, and the
// failing statuses and references.

#include "hub/remote_gguf_header.hpp"

#include "hub/hub_fixture.hpp"
#include "support/gguf_writer.hpp"

namespace ostrel::testing {
namespace {

constexpr const char* kRepo = "org/model-GGUF";
constexpr const char* kFile = "model-Q4_K_M.gguf";

// A header whose general.name holds `name_bytes` bytes, followed by some tensor bytes.
std::string model_file(std::size_t name_bytes)
{
    return GgufWriter()
               .add("general.architecture", gguf_string("llama"))
               .add("general.name", gguf_string(std::string(name_bytes, 'n')))
               .add("llama.context_length", gguf_u32(4096))
               .bytes() +
           std::string(1000, 't');
}

std::uint64_t bytes_needed_after(const std::string& file, std::size_t prefix)
{
    auto parsed = models::parse_gguf_header(std::string_view(file).substr(0, prefix));
    return std::get<models::GgufNeedsMore>(parsed).bytes;
}

class RemoteHeaderTest : public HubTest {
protected:
    Result<models::GgufHeaderInfo> fetch(std::optional<std::string> token = "tok", std::string repo = kRepo,
                                         std::string file = kFile)
    {
        return hub::fetch_remote_gguf_header(site, repo, "main", file, token);
    }
    std::vector<std::string> ranges() const
    {
        std::vector<std::string> out;
        for (const auto& request : hub.requests())
            out.push_back(request.range.value_or("-"));
        return out;
    }
};

TEST_F(RemoteHeaderTest, AHeaderInTheFirstWindowTakesOneRequestWithTheToken)
{
    hub.add_file(kRepo, "main", kFile, fakes::HubFile{model_file(10)});
    auto header = fetch();
    ASSERT_TRUE(header) << header.error().message();
    EXPECT_EQ(header->architecture, "llama");
    EXPECT_EQ(header->context_length, 4096u);
    ASSERT_EQ(hub.requests().size(), 1u);
    EXPECT_EQ(hub.requests()[0].target, "/org/model-GGUF/resolve/main/model-Q4_K_M.gguf");
    EXPECT_EQ(hub.requests()[0].range, "bytes=0-2097151");
    EXPECT_EQ(hub.requests()[0].authorization, "Bearer tok");

    hub.clear_requests();
    ASSERT_TRUE(fetch(""));
    EXPECT_EQ(hub.requests().at(0).authorization, std::nullopt) << "an empty token sends none";
}

TEST_F(RemoteHeaderTest, TheWindowGrowsToWhatTheParserNeedsWhetherOrNotRangeIsHonoured)
{
    const auto file = model_file(5'000'000);
    // The name needs more than the next step; what follows it, one more step.
    const auto needed = bytes_needed_after(file, 2u << 20);
    ASSERT_GT(needed, 4u << 20);
    const auto third = std::max<std::uint64_t>(needed + (2u << 20), bytes_needed_after(file, needed));
    for (bool honour : {true, false}) {
        SCOPED_TRACE(honour);
        hub.clear_requests();
        fakes::HubFile served{file};
        served.honour_range = honour;
        hub.add_file(kRepo, "main", kFile, served);
        auto header = fetch();
        ASSERT_TRUE(header) << header.error().message();
        EXPECT_EQ(header->name, std::string(5'000'000, 'n'));
        EXPECT_EQ(ranges(), (std::vector<std::string>{"bytes=0-2097151", "bytes=0-" + std::to_string(needed - 1),
                                                      "bytes=0-" + std::to_string(third - 1)}));
    }
}

TEST_F(RemoteHeaderTest, FailuresCarryTheirTexts)
{
    const auto big = model_file(40'000'000);
    hub.add_file(kRepo, "main", "big-Q4_K_M.gguf", fakes::HubFile{big});
    hub.add_file(kRepo, "main", "cut-Q4_K_M.gguf", fakes::HubFile{model_file(5000).substr(0, 1000)});
    hub.add_file(kRepo, "main", "text-Q4_K_M.gguf", fakes::HubFile{"plain text, not a model"});
    fakes::HubFile moved{model_file(10)};
    moved.redirect_host = "localhost";
    hub.add_file(kRepo, "main", "moved-Q4_K_M.gguf", moved);

    struct Case {
        std::string repo, file, text;
        std::size_t requests;
    };
    const Case cases[] = {
        {kRepo, "big-Q4_K_M.gguf",
         "GGUF metadata exceeds 32 MiB without completing — refusing to download the whole file to read its header", 1},
        {kRepo, "cut-Q4_K_M.gguf",
         "GGUF header for cut-Q4_K_M.gguf is incomplete: needs " +
             std::to_string(bytes_needed_after(model_file(5000), 1000)) + " bytes but the file provided only 1000",
         1},
        {kRepo, "text-Q4_K_M.gguf", "invalid GGUF header for text-Q4_K_M.gguf: not a GGUF file (bad magic)", 1},
        {kRepo, "missing-Q4_K_M.gguf",
         "the GGUF header of missing-Q4_K_M.gguf in org/model-GGUF failed: not found (HTTP 404 Not Found: the fake hub has "
         "no reply for /org/model-GGUF/resolve/main/missing-Q4_K_M.gguf)",
         1},
        {"not a repo", kFile, "invalid repo id: not a repo", 0},
        {kRepo, "../up.gguf", "invalid GGUF filename: ../up.gguf", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        hub.clear_requests();
        auto header = fetch("tok", c.repo, c.file);
        ASSERT_FALSE(header);
        EXPECT_EQ(header.error().message(), c.text);
        EXPECT_EQ(hub.requests().size(), c.requests);
    }

    // A redirect to the storage host is followed without the token.
    hub.clear_requests();
    ASSERT_TRUE(fetch("tok", kRepo, "moved-Q4_K_M.gguf"));
    auto requests = hub.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].authorization, "Bearer tok");
    EXPECT_EQ(requests[1].host.rfind("localhost", 0), 0u);
    EXPECT_EQ(requests[1].authorization, std::nullopt);
    EXPECT_EQ(requests[1].range, "bytes=0-2097151");
}

} // namespace
} // namespace ostrel::testing
