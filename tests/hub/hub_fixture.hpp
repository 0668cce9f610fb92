#pragma once

// A fake hub for each test, the HubSite that points at it (its CA added to the trusted roots),
// and the hub commands behind the real dispatcher over a secret store whose two backends the test
// fills, with the data folder `<home>/data`.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "commands/hub.hpp"
#include "fakes/fake_hub.hpp"
#include "hub/hub_site.hpp"
#include "net/remote_origins.hpp"
#include "secrets/secret_store.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {

// A backend in memory; `failing` makes every read fail.
class MemoryBackend final : public SecretBackend {
public:
    Result<std::optional<std::string>> get(std::string_view key) override
    {
        if (failing)
            return fail("the backend is unavailable");
        auto found = values.find(std::string(key));
        return found == values.end() ? std::optional<std::string>() : std::optional<std::string>(found->second);
    }
    Result<void> set(std::string_view key, std::string_view value) override
    {
        values[std::string(key)] = std::string(value);
        return ok();
    }
    Result<void> remove(std::string_view key) override
    {
        values.erase(std::string(key));
        return ok();
    }
    Result<std::vector<std::string>> list_keys() override { return std::vector<std::string>{}; }

    std::map<std::string, std::string> values;
    bool failing = false;
};

class HubTest : public ::testing::Test {
protected:
    HubTest() : ca_file(home / "hub-ca.pem")
    {
        hub.write_ca_file(ca_file.string());
        site.origin = hub.origin();
        site.host = "127.0.0.1";
        site.ca_file = ca_file.string();
    }
    ~HubTest() override
    {
        dispatcher.reset();
        app.reset();
    }

    // The hub commands behind a dispatcher; `keychain` false: the store has the fallback file only.
    void start_commands(bool with_keychain = true)
    {
        AppPaths paths;
        paths.data_dir = home / "data";
        app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{}, home.path());
        auto fallback_backend = std::make_unique<MemoryBackend>();
        fallback = fallback_backend.get();
        std::unique_ptr<MemoryBackend> keychain_backend;
        if (with_keychain) {
            keychain_backend = std::make_unique<MemoryBackend>();
            keychain = keychain_backend.get();
        }
        app->services().manage(std::make_shared<SecretStore>(std::move(fallback_backend), std::move(keychain_backend)));
        net::RemoteOrigins origins = net::built_in_remote_origins();
        origins.hub = hub.origin();
        origins.hub_ca_file = ca_file.string();
        app->services().manage(std::make_shared<net::RemoteOrigins>(origins));
        CommandHandlers handlers;
        bind_hub_commands(handlers);
        dispatcher = std::make_unique<Dispatcher>(*app, std::move(handlers));
    }

    Answer call(const std::string& command, const nlohmann::json& args)
    {
        return dispatch_and_wait(*dispatcher, command, args);
    }

    TempDir home;
    fakes::FakeHub hub;
    std::filesystem::path ca_file;
    hub::HubSite site;
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;
    MemoryBackend* fallback = nullptr;
    MemoryBackend* keychain = nullptr;
};

} // namespace ostrel::testing
