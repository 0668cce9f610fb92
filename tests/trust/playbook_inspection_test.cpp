// The inspection of a playbook on real files and a real trust.yaml, through its states, and the
// position lookup with its two refusals.

#include "trust/playbook_inspection.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "playbook/playbook_json.hpp"
#include "playbook/run_plan.hpp"
#include "trust/content_hash.hpp"
#include "trust/playbook_loader.hpp"

namespace ostrel::trust {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Cap has a note and no model wording, and Venue the reverse, so the lookup test sees each
// optional field both set and missing. The ids "cap" and "venue" come from the headings.
const std::string kPlaybook = "# Playbook: Supply\n"
                              "## Cap\n- Preferred: 12 months\n- Note: Ask finance first.\n"
                              "## Venue\n- Preferred: Our courts\n- Model wording: The courts of X decide.\n";

// Each test gets its own temporary home, with the registry under "data" and the playbooks under
// "work". The helpers go through the real files, so writing a name again is how a test edits a
// playbook at an unchanged path.
class PlaybookInspectionTest : public ::testing::Test {
protected:
    PlaybookInspectionTest() : trust(open_trust_registry(home / "data")) {}

    fs::path write(const std::string& name, const std::string& text) const
    {
        return home.write("work/" + name, text);
    }
    // A failed inspection is recorded as a test failure and an empty inspection is returned, so
    // the caller never dereferences an error. Tests that expect a refusal must call
    // inspect_playbook directly.
    PlaybookInspection inspect(const fs::path& path)
    {
        auto inspection = inspect_playbook(path.string(), *trust);
        EXPECT_TRUE(inspection) << inspection.error().message();
        return inspection ? *inspection : PlaybookInspection{};
    }
    // The file is loaded first for its hash, so the version approved is the one on disk at this
    // moment. An ASSERT needs a void function and leaves only this helper, not the calling test.
    void approve(const fs::path& path)
    {
        auto approved = approve_playbook_file(path.string(), load_playbook_file(path.string())->hash, *trust);
        ASSERT_TRUE(approved) << approved.error().message();
    }

    // Members are initialized in the order they are declared, and the constructor opens the
    // registry under home, so home must stay above trust.
    TempDir home;
    std::shared_ptr<TrustRegistry> trust;
};

TEST_F(PlaybookInspectionTest, ReportsEachTrustStateWithTheDiffOnlyWhenChanged)
{
    const fs::path path = write("supply.playbook.md", kPlaybook);
    const PlaybookInspection fresh = inspect(path);
    // The expected path is made canonical too, so the test also holds where the temporary folder
    // is reached through a symlink.
    EXPECT_EQ(fresh.path, fs::canonical(path).generic_string());
    EXPECT_EQ(fresh.file_name, "supply.playbook.md");
    EXPECT_TRUE(is_content_hash(fresh.hash));
    EXPECT_EQ(to_json(fresh.trust).dump(), R"({"state":"unapproved"})");
    EXPECT_FALSE(fresh.diff);

    approve(path);
    const PlaybookInspection approved = inspect(path);
    EXPECT_EQ(to_json(approved.trust).dump(), R"({"state":"approved"})");
    EXPECT_FALSE(approved.diff);

    // Cap and Venue are repeated unchanged, so the diff has exactly one added position.
    write("supply.playbook.md", kPlaybook + "## Notice\n- Preferred: 30 days\n");
    const PlaybookInspection changed = inspect(path);
    EXPECT_EQ(changed.trust.kind, TrustStateKind::Changed);
    EXPECT_EQ(changed.trust.previous_hash, approved.hash);
    // This must be an ASSERT, as the lines below dereference the diff and index its first added
    // position.
    ASSERT_TRUE(changed.diff);
    ASSERT_EQ(changed.diff->added.size(), 1u);
    EXPECT_EQ(changed.diff->added[0].id, "notice");

    // ordered_json keeps the order of insertion, so the list of keys below checks their order as
    // well as their names.
    const nlohmann::ordered_json json = to_json(changed);
    std::vector<std::string> keys;
    for (const auto& item : json.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "file_name", "hash", "trust", "playbook", "diff", "head_tokens"}));
    EXPECT_EQ(json["trust"].dump(), R"({"state":"changed","previous_hash":")" + approved.hash + "\"}");
    EXPECT_EQ(json["diff"]["added"][0]["id"], "notice");
    EXPECT_EQ(json["head_tokens"], changed.head_tokens);

    // Without the approved version's snapshot there is nothing to compare with.
    fs::remove(*snapshot_path(home / "data", approved.hash));
    // The file on disk is still the edited one and its approval is still recorded, but the state
    // falls back to unapproved instead of changed.
    const PlaybookInspection lost = inspect(path);
    EXPECT_EQ(to_json(lost.trust).dump(), R"({"state":"unapproved"})");
    EXPECT_FALSE(lost.diff);
    EXPECT_TRUE(to_json(lost)["diff"].is_null());
}

TEST_F(PlaybookInspectionTest, AMovedPlaybookStaysApprovedAndFormatErrorsAreReported)
{
    const fs::path path = write("supply.playbook.md", kPlaybook);
    approve(path);
    const fs::path moved = home / "work" / "renamed.playbook.md";
    fs::rename(path, moved);
    // The content is the same and only the path is new. Inspecting it is enough to write the new
    // path into the existing entry, as the check on the registry state shows.
    const PlaybookInspection inspection = inspect(moved);
    EXPECT_EQ(inspection.trust.kind, TrustStateKind::Approved);
    EXPECT_EQ(trust->state().playbooks.at(0).path, fs::canonical(moved).generic_string());

    // The text has no "# Playbook:" title. The inspection itself still succeeds and carries the
    // format errors inside the parsed playbook; only a file that cannot be loaded, like the
    // missing one below, gives an error.
    const PlaybookInspection broken = inspect(write("broken.playbook.md", "## Cap\n- Preferred: 12 months\n"));
    EXPECT_FALSE(broken.playbook.errors.empty());
    EXPECT_EQ(broken.trust.kind, TrustStateKind::Unapproved);

    const auto missing = inspect_playbook((home / "work" / "gone.playbook.md").string(), *trust);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "The playbook file could not be found.");
}

TEST_F(PlaybookInspectionTest, HeadTokensAreAQuarterOfTheCondensedJsonRoundedUp)
{
    const PlaybookInspection inspection = inspect(write("supply.playbook.md", kPlaybook));
    const std::size_t bytes =
        playbook::compact_json_text(playbook::to_json(playbook::summarize_playbook(inspection.playbook))).size();
    // Adding 3 before the division rounds up: 400 bytes give 403 / 4 = 100, and 401 bytes give 404
    // / 4 = 101.
    EXPECT_EQ(inspection.head_tokens, (bytes + 3) / 4);
    EXPECT_GT(inspection.head_tokens, 0u);
}

TEST_F(PlaybookInspectionTest, ThePositionLookupNeedsTheCheckedVersionAndAnExactId)
{
    const fs::path path = write("supply.playbook.md", kPlaybook);
    const std::string hash = load_playbook_file(path.string())->hash;

    auto venue = find_playbook_position(path.string(), "venue", hash);
    ASSERT_TRUE(venue) << venue.error().message();
    EXPECT_EQ(to_json(*venue).dump(),
              R"({"id":"venue","title":"Venue","note":null,"model_wording":"The courts of X decide."})");
    auto cap = find_playbook_position(path.string(), "cap", hash);
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->note, "Ask finance first.");
    EXPECT_FALSE(cap->model_wording);

    // The hash is current here, so only the id can cause the refusal: "Venue" is the title, while
    // the id is in lower case.
    auto other_case = find_playbook_position(path.string(), "Venue", hash);
    ASSERT_FALSE(other_case);
    EXPECT_EQ(other_case.error().message(), "This position is no longer in the playbook.");

    // The Venue section is not touched, yet its lookup is refused, because the hash stands for the
    // whole playbook and not for one position.
    write("supply.playbook.md", kPlaybook + "## Notice\n- Preferred: 30 days\n");
    auto stale = find_playbook_position(path.string(), "venue", hash);
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().message(), "The playbook changed since this check. Run the check again.");
}

} // namespace
} // namespace ostrel::trust
