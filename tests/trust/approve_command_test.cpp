// The approve command through the dispatcher, with JSON arguments as the page sends them.

#include <fstream>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "commands/playbook.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"
#include "trust/playbook_loader.hpp"
#include "trust/trust_registry.hpp"

namespace ostrel::trust {
namespace {

namespace fs = std::filesystem;

// Sends three approvals of one playbook through the dispatcher: with a wrong hash, with no hash
// and with the hash of the file as it is now. Only the last may succeed.
TEST(PlaybookApproveCommand, ApprovesThePreviewedVersionOnly)
{
    testing::TempDir home;
    const fs::path data = home.path() / "data";
    const fs::path playbook = home.path() / "terms.playbook.md";
    std::ofstream(playbook) << "# Playbook: Terms\n## Cap\n- Preferred: 12 months\n";
    // The loader supplies the hash of the file's present content, the value the final approval has
    // to name.
    const std::string hash = load_playbook_file(playbook.string())->hash;

    AppPaths paths;
    paths.data_dir = data;
    paths.config_dir = home.path() / "config";
    auto app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{},
                                     fs::current_path());
    // The test keeps its own pointer to the registry that the app manages, so it can look at the
    // trust state after the command.
    auto trust = open_trust_registry(data);
    app->services().manage(trust);
    CommandHandlers handlers;
    bind_playbook_commands(handlers);
    Dispatcher dispatcher(*app, std::move(handlers));

    // This hash is well formed but belongs to other content, so the refusal comes from the
    // comparison and not from the format.
    const auto stale = testing::dispatch_and_wait(dispatcher, "playbook_approve",
                                                  {{"path", playbook.string()}, {"expectedHash", "sha256:" + std::string(64, '0')}});
    EXPECT_FALSE(stale.ok);
    EXPECT_EQ(stale.refusal(), "The playbook changed since the preview. Review it again.");
    // A refused approval must not even create the registry file.
    EXPECT_FALSE(fs::exists(data / "trust.yaml"));

    // The refusal has to name the missing argument, so that the caller can tell it from a stale
    // preview.
    const auto missing = testing::dispatch_and_wait(dispatcher, "playbook_approve", {{"path", playbook.string()}});
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.refusal().find("expectedHash"), std::string::npos) << missing.refusal();

    const auto approved =
        testing::dispatch_and_wait(dispatcher, "playbook_approve", {{"path", playbook.string()}, {"expectedHash", hash}});
    ASSERT_TRUE(approved.ok) << approved.refusal();
    EXPECT_TRUE(approved.value.is_null());
    // The lookup uses the canonical path, because the temporary folder may itself be reached
    // through a symbolic link.
    EXPECT_EQ(check_playbook_trust(*trust, fs::canonical(playbook).string(), hash).kind, TrustStateKind::Approved);
}

} // namespace
} // namespace ostrel::trust
