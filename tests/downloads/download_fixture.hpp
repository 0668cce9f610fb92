/*
 * Gives each test a DownloadTest whose constructor points the app's remote origins at the fake hub
 * and binds the download commands to a dispatcher. A test scripts the hub with serve, sends a
 * command through call or download, and then checks four results: the answer, the model folder on
 * disk, the requests the hub logged and the recorded events. The event sink is shared between app
 * and test, so what the app delivers is what lines() reports. The hub must be scripted before the
 * command that needs it is sent.
 */
#pragma once

// The model download commands behind the real dispatcher, a temporary data folder, the fake hub
// serving one catalogue model's file with its tree listing, and the progress events recorded.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "commands/model_downloads.hpp"
#include "fakes/fake_hub.hpp"
#include "net/remote_origins.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "shell/event_sink.hpp"
#include "support/dispatch_call.hpp"
#include "support/gguf_writer.hpp"
#include "support/temp_dir.hpp"
#include "util/content_hash.hpp"

namespace ostrel::testing {

class RecordedEvents final : public EventSink {
public:
    void deliver(const std::string& event, const nlohmann::ordered_json& payload) override
    {
        std::lock_guard lock(mutex);
        // Other events are dropped, so tests can compare the whole list exactly.
        if (event == "models:download-progress")
            payloads.push_back(payload);
    }
    // "status downloaded total" per event, and the error text after a "|" when there is one.
    std::vector<std::string> lines()
    {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& p : payloads) {
            // The payload is const here, so operator[] needs its key to exist: status, downloaded
            // and total must be in every payload, while error is looked up first. A payload of
            // "verifying", 5000 and 5000 becomes "verifying 5000 5000".
            std::string line = p["status"].get<std::string>() + " " + std::to_string(p["downloaded"].get<std::uint64_t>()) + " " +
                               std::to_string(p["total"].get<std::uint64_t>());
            if (p.contains("error"))
                line += "|" + p["error"].get<std::string>();
            out.push_back(line);
        }
        return out;
    }
    void clear()
    {
        std::lock_guard lock(mutex);
        payloads.clear();
    }
    std::mutex mutex;
    std::vector<nlohmann::ordered_json> payloads;
};

inline constexpr const char* kModelId = "qwen3.5-9b";
inline constexpr const char* kQuant = "Q4_K_M";
inline constexpr const char* kRepo = "unsloth/Qwen3.5-9B-GGUF";
inline constexpr const char* kFile = "Qwen3.5-9B-Q4_K_M.gguf";
inline constexpr const char* kTree = "/api/models/unsloth/Qwen3.5-9B-GGUF/tree/main";

class DownloadTest : public ::testing::Test {
protected:
    DownloadTest() : ca_file(home / "hub-ca.pem")
    {
        hub.write_ca_file(ca_file.string());
        AppPaths paths;
        paths.data_dir = home / "data";
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{}, home.path());
        app->add_event_sink(events);
        // Starts from the built-in origins and replaces only the hub's address and certificate
        // file.
        net::RemoteOrigins origins = net::built_in_remote_origins();
        origins.hub = hub.origin();
        origins.hub_ca_file = ca_file.string();
        app->services().manage(std::make_shared<net::RemoteOrigins>(origins));
        CommandHandlers handlers;
        bind_model_download_commands(handlers);
        dispatcher = std::make_unique<Dispatcher>(*app, std::move(handlers));
        model_bytes = gguf_llama_header() + std::string(5000, 'w');
    }
    ~DownloadTest() override
    {
        hub.stop();
        // The dispatcher was built on a reference to the app, so it goes before the app.
        dispatcher.reset();
        app.reset();
    }

    // Serves `bytes` as the model file, listed with `oid` (its own SHA-256 when empty).
    void serve(fakes::HubFile file, std::string oid = "")
    {
        // A file served through source_path has empty bytes, so its caller must pass the oid; the
        // hash taken here would be that of no data.
        if (oid.empty())
            oid = sha256_hex(file.bytes);
        hub.add_file(kRepo, "main", kFile, file);
        hub.script(kTree, {fakes::ScriptedReply::json(
                              200, nlohmann::ordered_json::array({{{"type", "file"}, {"path", kFile}, {"lfs", {{"oid", oid}, {"size", 1}}}}}))});
    }
    void serve_model() { serve(fakes::HubFile{model_bytes}); }

    Answer call(const std::string& command, const nlohmann::json& args) { return dispatch_and_wait(*dispatcher, command, args); }
    Answer download() { return call("download_model", {{"modelId", kModelId}, {"quant", kQuant}}); }

    std::filesystem::path folder() const { return home / "data" / "models" / kModelId; }
    std::filesystem::path file(const std::string& name) const { return folder() / name; }

    // The file requests the hub saw, as "<Range or ->".
    std::vector<std::string> file_requests() const
    {
        std::vector<std::string> out;
        // Tree listings have no "/resolve/" in their target and are left out; a resumed download
        // shows as "bytes=1000-".
        for (const auto& r : hub.requests())
            if (r.target.find("/resolve/") != std::string::npos)
                out.push_back(r.range.value_or("-"));
        return out;
    }

    // Declared before ca_file, whose initializer builds its path from this folder.
    TempDir home;
    fakes::FakeHub hub;
    std::filesystem::path ca_file;
    std::shared_ptr<RecordedEvents> events = std::make_shared<RecordedEvents>();
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;
    std::string model_bytes;
};

} // namespace ostrel::testing
