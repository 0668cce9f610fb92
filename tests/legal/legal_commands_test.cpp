// The three legal commands through the real dispatcher, on a real database: what the user still has
// to accept, recording acceptances (all of a call or nothing), withdrawals, and the texts served.

#include <regex>

#include <gtest/gtest.h>

#include "legal/install_uuid.hpp"
#include "legal/legal_document_content.hpp"
#include "legal/legal_body.hpp"
#include "legal/legal_test_support.hpp"
#include "legal/manifest_verification.hpp"
#include "legal/record_acceptances.hpp"
#include "legal/required_acceptances.hpp"
#include "support/child_process.hpp"

namespace ostrel {
namespace {

using nlohmann::json;
using testing::LegalApp;
using testing::TestDocument;
using testing::TestTexts;

// Builds one element of the documents list. The defaults describe a plain first acceptance, so a
// test spells out only the id, the version and whatever it is about.
json entry(const std::string& id, const std::string& version, const std::string& method = "modal_initial",
           const std::string& locale = "en-GB")
{
    return {{"id", id}, {"version", version}, {"locale", locale}, {"acceptance_method", method}};
}

// Wraps the entries in the argument object of legal_record_acceptances. The order of the list
// matters: entries are checked and stored in that order. An empty list gives an object with an
// empty array, which differs from leaving the key out.
json record_call(std::vector<json> entries) { return {{"documents", entries}}; }

// The full answer before anything is accepted. Tests also take single elements from it, [0] for
// the terms and [1] for the privacy policy, so the order here must stay as it is.
const json k_both_required = json::parse(R"([
    {"id": "tos", "version": "2.9.3", "title": "Terms of Service", "language": "en", "order": 1,
     "previously_accepted_version": null},
    {"id": "privacy", "version": "2.9.0", "title": "Privacy Policy", "language": "en", "order": 2,
     "previously_accepted_version": null}
])");

// Records both required documents at the versions the application's own manifest holds. An ASSERT
// in a helper leaves only the helper, so after a failure here the calling test still runs on, with
// the failure already noted.
void accept_current_versions(LegalApp& app)
{
    auto recorded = app.call("legal_record_acceptances", record_call({entry("tos", "2.9.3"), entry("privacy", "2.9.0")}));
    ASSERT_TRUE(recorded.ok) << recorded.value;
}

TEST(LegalCommandsTest, AFreshDatabaseAsksForTheRequiredDocumentsInOrder)
{
    LegalApp app;
    auto answer = app.call("legal_get_required_acceptances");
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.sorted(), k_both_required) << "subprocessors is never required";
}

TEST(LegalCommandsTest, RecordingTheCurrentVersionsEmptiesTheListAndWritesTheTrail)
{
    LegalApp app;
    // Marketing is accepted along with the two required texts although it is not in the required
    // list. It gets its own locale to show that the locale is stored for each entry and not once
    // for the call.
    auto recorded = app.call("legal_record_acceptances",
                             record_call({entry("tos", "2.9.3"), entry("privacy", "2.9.0"),
                                          entry("marketing", "1.0.0", "modal_initial", "de-DE")}));
    ASSERT_TRUE(recorded.ok) << recorded.value;
    EXPECT_EQ(recorded.value, json());

    auto answer = app.call("legal_get_required_acceptances");
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value, json::array());

    auto rows = app.rows();
    ASSERT_EQ(rows.size(), 3u);
    // Reads the identifier from the folder the command has just used, so it returns the hash of
    // the existing file and can be compared with the stored column.
    auto device = legal::load_or_create_install_uuid(app.data_dir());
    ASSERT_TRUE(device);
    // The fraction of a second may be absent or have exactly 3, 6 or 9 digits, and UTC must be
    // written as +00:00, so a time ending in Z does not match.
    const std::regex rfc3339(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.(\d{3}|\d{6}|\d{9}))?\+00:00)");
    const char* ids[] = {"tos", "privacy", "marketing"};
    const char* versions[] = {"2.9.3", "2.9.0", "1.0.0"};
    for (std::size_t row_idx = 0; row_idx < rows.size(); ++row_idx) {
        const auto& row = rows[row_idx];
        EXPECT_EQ(row["document_id"], ids[row_idx]);
        EXPECT_EQ(row["document_version"], versions[row_idx]);
        EXPECT_EQ(row["accepted_at"], rows[0]["accepted_at"]) << "one time for the whole call";
        EXPECT_TRUE(std::regex_match(row["accepted_at"].get<std::string>(), rfc3339)) << row["accepted_at"];
        EXPECT_EQ(row["app_version"], "1.6.1");
        EXPECT_EQ(row["os_platform"], "linux");
        EXPECT_EQ(row["device_id_hash"], *device);
        EXPECT_TRUE(std::regex_match(row["device_id_hash"].get<std::string>(), std::regex("[0-9a-f]{64}")));
        EXPECT_EQ(row["acceptance_method"], "modal_initial");
        for (const char* column : {"withdrawn_at", "account_id", "ip_hash", "user_agent_hash", "notes"})
            EXPECT_TRUE(row[column].is_null()) << column;
    }
    EXPECT_EQ(rows[0]["locale"], "en-GB");
    EXPECT_EQ(rows[2]["locale"], "de-DE");
}

TEST(LegalCommandsTest, ARaisedThresholdOrANewRequiredDocumentAsksAgain)
{
    LegalApp app;
    // This leaves 2.9.3 stored for tos and 2.9.0 for privacy, the values the thresholds below are
    // set against.
    accept_current_versions(app);

    // A later build: new versions of both texts, the terms' threshold raised to what was accepted,
    // and a new required document.
    TestTexts later({
        TestDocument{.id = "tos", .version = "3.0.0", .order = 1, .threshold = "2.9.3"},
        TestDocument{.id = "privacy", .version = "2.9.1", .order = 2, .threshold = "2.8.9"},
        TestDocument{.id = "cookies", .version = "1.0.0", .order = 0},
    });
    auto texts = later.set();
    ASSERT_TRUE(legal::verify_legal_manifest(texts));
    // The listing runs directly on the later manifest, over the rows the command stored. For tos
    // the accepted 2.9.3 is not above the threshold 2.9.3, so it is asked again. For privacy 2.9.0
    // is above 2.8.9, so it is left out although the text is now 2.9.1. Cookies has no row and
    // comes first with order 0.
    auto listed = legal::list_required_acceptances(app.db(), later.parsed());
    ASSERT_TRUE(listed) << listed.error().message();
    // An ordered_json object compares its keys in sequence, so this checks the order of the fields
    // as well as their values.
    EXPECT_EQ(legal::to_json(*listed), nlohmann::ordered_json::parse(R"([
        {"id": "cookies", "version": "1.0.0", "title": "Title of cookies", "language": "en", "order": 0,
         "previously_accepted_version": null},
        {"id": "tos", "version": "3.0.0", "title": "Title of tos", "language": "en", "order": 1,
         "previously_accepted_version": "2.9.3"}
    ])")) << "privacy stays accepted: 2.9.0 lies above its threshold 2.8.9";
}

TEST(LegalCommandsTest, TheThresholdAloneDecidesAgainstTheAcceptedVersion)
{
    LegalApp app;
    // Writes the row straight into the table, past the check that a recorded version equals the
    // manifest's, so that older versions and pre-releases can be stored.
    auto accepted = [&](const std::string& version) {
        app.execute("INSERT INTO acceptances (document_id, document_version, accepted_at, locale, app_version, "
                    "os_platform, device_id_hash, acceptance_method) VALUES ('tos', '" + version +
                    "', '2025-01-01T00:00:00+00:00', 'en', '1.6.1', 'linux', 'x', 'modal_initial')");
    };
    // The document stays at 9.0.0, far from every accepted version, while only the threshold
    // changes. A listing that compared the accepted version with the current one would ask in
    // every case.
    auto listed_with = [&](const std::string& threshold) {
        TestTexts texts({TestDocument{.id = "tos", .version = "9.0.0", .threshold = threshold}});
        return legal::list_required_acceptances(app.db(), texts.parsed());
    };
    accepted("2.9.3");
    EXPECT_EQ(listed_with("2.9.3").value().size(), 1u) << "at the threshold: asked again";
    EXPECT_EQ(listed_with("2.9.3").value()[0].previously_accepted_version, "2.9.3");
    EXPECT_EQ(listed_with("2.9.2").value().size(), 0u) << "above the threshold: still valid";
    // A release ranks above its own pre-releases, so the accepted 2.9.3 is above 2.9.3-rc.1 and
    // remains valid.
    EXPECT_EQ(listed_with("2.9.3-rc.1").value().size(), 0u);

    // Both rows would carry the same accepted_at, so the first is removed to leave no doubt which
    // acceptance is compared.
    app.execute("DELETE FROM acceptances");
    accepted("2.0.0-rc.1");
    EXPECT_EQ(listed_with("2.0.0").value().size(), 1u) << "a pre-release ranks below its release";
}

TEST(LegalCommandsTest, VersionsThatAreNotSemanticVersionsFailTheListing)
{
    LegalApp app;
    // The word is no version at all, so reading it must fail, but only once there is an accepted
    // version to compare it with.
    TestTexts bad_threshold({TestDocument{.id = "tos", .threshold = "latest"}});
    auto listed = legal::list_required_acceptances(app.db(), bad_threshold.parsed());
    ASSERT_TRUE(listed) << "without an acceptance the threshold is never read";
    EXPECT_EQ(listed->size(), 1u);

    // The stored 2.9 has no patch number, which a semantic version requires. The direct insert is
    // what gets it into the table.
    app.execute("INSERT INTO acceptances (document_id, document_version, accepted_at, locale, app_version, os_platform, "
                "device_id_hash, acceptance_method) VALUES ('tos', '2.9', '2025-01-01T00:00:00+00:00', 'en', '1.6.1', "
                "'linux', 'x', 'modal_initial')");
    // Both versions are now unreadable, so the message shows which is read first.
    EXPECT_EQ(legal::list_required_acceptances(app.db(), bad_threshold.parsed()).error().message(),
              "invalid previously-accepted version '2.9'") << "the stored version's message wins";
    // The command works on the application's own manifest, so here the stored row alone causes the
    // failure, and its message reaches the caller unchanged.
    auto answer = app.call("legal_get_required_acceptances");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "invalid previously-accepted version '2.9'");

    // A newer row supersedes the bad one.
    accept_current_versions(app);
    // The newest row now holds 2.9.3, which can be read, so the comparison gets as far as the
    // threshold and fails there.
    EXPECT_EQ(legal::list_required_acceptances(app.db(), bad_threshold.parsed()).error().message(),
              "invalid requires_reaccept_above_version 'latest' for doc 'tos'");
    // With the application's manifest the same rows give an empty list: the old 2.9 row is still
    // in the table but is no longer looked at.
    EXPECT_EQ(app.call("legal_get_required_acceptances").value, json::array());
}

TEST(LegalCommandsTest, EveryRefusalRecordsNothing)
{
    // The refusal is compared as a whole, so a change to any of these messages shows up here.
    struct Case {
        std::string name;
        json args;
        std::string refusal;
    };
    // Refusals with this prefix come from decoding the arguments, before any entry is checked
    // against the manifest. The others come from that check and stand without a prefix.
    const std::string decoding = "invalid args `documents` for command `legal_record_acceptances`: ";
    // Each list begins with a valid entry, so a refusal that recorded part of the call would show.
    const Case cases[] = {
        {"empty list", record_call({}), "documents list is empty"},
        {"empty id", record_call({entry("tos", "2.9.3"), entry("", "2.9.3")}), "document id is empty"},
        {"empty version", record_call({entry("tos", "2.9.3"), entry("privacy", "")}), "document 'privacy' version is empty"},
        {"empty locale", record_call({entry("tos", "2.9.3"), entry("privacy", "2.9.0", "modal_initial", "")}),
         "document 'privacy' locale is empty"},
        {"marketing version", record_call({entry("tos", "2.9.3"), entry("marketing", "2.0.0")}),
         "marketing version must be 1.0.0, got 2.0.0"},
        {"unknown id", record_call({entry("tos", "2.9.3"), entry("cookies", "1.0.0")}), "unknown document id 'cookies'"},
        {"stale version", record_call({entry("privacy", "2.9.0"), entry("tos", "2.9.2")}),
         "stale version for 'tos': manifest=2.9.3, frontend sent 2.9.2"},
        {"not byte for byte", record_call({entry("privacy", "2.9.0"), entry("tos", "2.9.3+build")}),
         "stale version for 'tos': manifest=2.9.3, frontend sent 2.9.3+build"},
        {"first failure wins", record_call({entry("cookies", "1"), entry("", "")}), "unknown document id 'cookies'"},
        {"unknown method", record_call({entry("tos", "2.9.3"), entry("privacy", "2.9.0", "clicked")}),
         decoding + "unknown variant `clicked`, expected one of `modal_initial`, `modal_reaccept`, "
                    "`settings_activation`, `settings_revocation`, `in_app_setting`"},
        {"missing locale", {{"documents", {entry("tos", "2.9.3"), {{"id", "privacy"}, {"version", "2.9.0"}, {"acceptance_method", "modal_initial"}}}}},
         decoding + "missing field `locale`"},
        {"id not text", {{"documents", {{{"id", 7}, {"version", "2.9.0"}, {"locale", "en"}, {"acceptance_method", "modal_initial"}}}}},
         decoding + "invalid type: integer `7`, expected a string"},
        {"documents not a list", {{"documents", "tos"}}, decoding + "invalid type: string \"tos\", expected a sequence"},
        {"no documents", json::object(), decoding + "command legal_record_acceptances missing required key documents"},
    };
    for (const auto& test : cases) {
        // Each case gets its own application, so rows or an identifier file left by one case
        // cannot hide or cause a failure in the next.
        LegalApp app;
        auto answer = app.call("legal_record_acceptances", test.args);
        EXPECT_FALSE(answer.ok) << test.name;
        EXPECT_EQ(answer.value, test.refusal) << test.name;
        EXPECT_TRUE(app.rows().empty()) << test.name;
        // The identifier is created only for a call that passes its checks. Creating it earlier
        // would leave a file behind even though nothing was recorded.
        EXPECT_FALSE(std::filesystem::exists(app.data_dir() / "install_uuid"))
            << test.name << ": a refused call creates no identifier";
    }
}

TEST(LegalCommandsTest, AFailedInsertRollsBackTheWholeCall)
{
    LegalApp app;
    // The trigger refuses the second entry only. The row for tos has therefore been inserted by
    // the time the error comes, and the rollback has something to undo.
    app.execute("CREATE TRIGGER refuse_privacy BEFORE INSERT ON acceptances WHEN NEW.document_id = 'privacy' "
                "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    auto answer = app.call("legal_record_acceptances", record_call({entry("tos", "2.9.3"), entry("privacy", "2.9.0")}));
    EXPECT_FALSE(answer.ok);
    // The message names the document whose insert failed, followed by the text the trigger raised.
    EXPECT_EQ(answer.value, "record privacy failed: disk says no");
    EXPECT_TRUE(app.rows().empty()) << "the terms' row went with the failed call";
    EXPECT_EQ(app.call("legal_get_required_acceptances").sorted(), k_both_required);

    app.execute("DROP TRIGGER refuse_privacy");
    // The same application and database are used again, which shows that the failed call left no
    // transaction open behind it.
    accept_current_versions(app);
    EXPECT_EQ(app.rows().size(), 2u) << "sending the same list again records it once";
}

TEST(LegalCommandsTest, ARevocationIsRecordedAsAWithdrawalAndCancelsTheAcceptance)
{
    LegalApp app;
    accept_current_versions(app);
    // Revocations go through the same command and the same version check as acceptances; only the
    // method tells them apart. Marketing is revoked here without having been accepted, and that is
    // recorded too.
    auto revoked = app.call("legal_record_acceptances",
                            record_call({entry("tos", "2.9.3", "settings_revocation"),
                                         entry("marketing", "1.0.0", "settings_revocation")}));
    ASSERT_TRUE(revoked.ok) << revoked.value;
    auto rows = app.rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2]["acceptance_method"], "settings_revocation");
    // Rows 0 and 1 come from the acceptance, 2 and 3 from the revocation. A revocation adds a row
    // that is withdrawn from the moment it is written, with both times equal.
    EXPECT_EQ(rows[2]["withdrawn_at"], rows[2]["accepted_at"]);
    EXPECT_EQ(rows[3]["withdrawn_at"], rows[3]["accepted_at"]);
    EXPECT_TRUE(rows[0]["withdrawn_at"].is_null()) << "earlier rows are never changed";

    auto answer = app.call("legal_get_required_acceptances");
    ASSERT_TRUE(answer.ok) << answer.value;
    // Only the terms come back. Marketing was revoked as well, but it is not a required document
    // and so is not asked for.
    EXPECT_EQ(answer.sorted(), json::array({k_both_required[0]})) << "the terms are no longer accepted";

    // The latest row for a document decides, so a new acceptance after the revocation counts
    // again.
    accept_current_versions(app);
    EXPECT_EQ(app.call("legal_get_required_acceptances").value, json::array());
}

TEST(LegalCommandsTest, RowsWithdrawnByAnotherWriterDoNotCount)
{
    LegalApp app;
    accept_current_versions(app);
    // The row is marked in place, as the command itself does not do. Its method is still
    // modal_initial, so it is withdrawn_at being set that takes it out of the count.
    app.execute("UPDATE acceptances SET withdrawn_at = '2030-01-01T00:00:00+00:00' WHERE document_id = 'privacy'");
    auto answer = app.call("legal_get_required_acceptances");
    EXPECT_EQ(answer.sorted(), json::array({k_both_required[1]}));

    // A revocation row from before revocations were marked (withdrawn_at NULL) still cancels.
    LegalApp older;
    accept_current_versions(older);
    // The date in 2999 makes this the newest row for tos. Its withdrawn_at is NULL, so the method
    // alone has to cancel the acceptance; a check of withdrawn_at only would leave the terms
    // accepted.
    older.execute("INSERT INTO acceptances (document_id, document_version, accepted_at, locale, app_version, "
                  "os_platform, device_id_hash, acceptance_method) VALUES ('tos', '2.9.3', '2999-01-01T00:00:00+00:00', "
                  "'en', '1.6.1', 'windows', 'x', 'settings_revocation')");
    EXPECT_EQ(older.call("legal_get_required_acceptances").sorted(), json::array({k_both_required[0]}));
}

TEST(LegalCommandsTest, TheSameDocumentTwiceGivesTwoRowsOfOneTime)
{
    LegalApp app;
    // The two entries differ in method, so the rows can be told apart and their order checked.
    // Repeated ids are neither merged nor refused.
    auto answer = app.call("legal_record_acceptances",
                           record_call({entry("tos", "2.9.3"), entry("tos", "2.9.3", "modal_reaccept")}));
    ASSERT_TRUE(answer.ok) << answer.value;
    auto rows = app.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["accepted_at"], rows[1]["accepted_at"]);
    EXPECT_EQ(rows[1]["acceptance_method"], "modal_reaccept");
}

TEST(LegalCommandsTest, TwoEntriesOfOneIdAreListedApartAndTheFirstValidates)
{
    LegalApp app;
    // The order fields run against the order in the list: 2.0.0 stands second but has order 1.
    // Sorting and taking the first match therefore give different answers.
    TestTexts texts({TestDocument{.id = "tos", .version = "1.0.0", .order = 2},
                     TestDocument{.id = "tos", .version = "2.0.0", .order = 1}});
    auto manifest = texts.parsed();
    auto listed = legal::list_required_acceptances(app.db(), manifest);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].version, "2.0.0") << "sorted by order";
    // Validation stops at the first manifest entry with the id, here 1.0.0, whatever its order
    // field says. The listing offers 2.0.0 as well, yet recording that version is refused as
    // stale.
    legal::AcceptanceInput input{"tos", "1.0.0", "en", legal::AcceptanceMethod::ModalInitial};
    EXPECT_TRUE(legal::validate_acceptance(input, manifest));
    input.version = "2.0.0";
    EXPECT_EQ(legal::validate_acceptance(input, manifest).error().message(),
              "stale version for 'tos': manifest=1.0.0, frontend sent 2.0.0");
}

TEST(LegalCommandsTest, ServesEveryListedDocumentWithoutItsFrontMatter)
{
    LegalApp app;
    auto answer = app.call("legal_get_document_content", {{"id", "subprocessors"}});
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value["id"], "subprocessors");
    EXPECT_EQ(answer.value["version"], "1.4.0");
    EXPECT_EQ(answer.value["title"], "Subprocessors");
    EXPECT_EQ(answer.value["language"], "en");
    EXPECT_EQ(answer.value["body_markdown"], std::string(legal::document_body("subprocessors").value()));
    // The comparison above would also hold if both sides still carried the front matter, so its
    // opening lines are searched for separately.
    EXPECT_EQ(answer.value["body_markdown"].get<std::string>().find("---\nid:"), std::string::npos);
    // Exactly the five fields checked above are served; a further one would fail here.
    EXPECT_EQ(answer.value.size(), 5u);

    struct Case {
        json args;
        std::string refusal;
    };
    const Case refusals[] = {
        {{{"id", "marketing"}}, "unknown legal document id: marketing"},
        {{{"id", ""}}, "unknown legal document id: "},
        {{{"id", 3}}, "invalid args `id` for command `legal_get_document_content`: invalid type: integer `3`, expected a string"},
        {json::object(), "invalid args `id` for command `legal_get_document_content`: command legal_get_document_content missing required key id"},
    };
    // Marketing can be recorded as an acceptance but has no manifest entry, so asking for its text
    // is refused like any unknown id.
    for (const auto& test : refusals) {
        auto refused = app.call("legal_get_document_content", test.args);
        EXPECT_FALSE(refused.ok) << test.args;
        EXPECT_EQ(refused.value, test.refusal);
    }

    // A manifest entry without a body of its own.
    TestTexts texts({TestDocument{.id = "tos"}});
    // The manifest still lists tos while the set has lost its bodies. The lookup by id succeeds
    // and the one for the body fails, which gives a different message from an unknown id.
    auto set = texts.set();
    set.documents = {};
    EXPECT_EQ(legal::legal_document_content(texts.parsed(), set, "tos").error().message(),
              "no bundled body registered for id: tos");
}

TEST(LegalCommandsTest, TheProgramStartsWithItsVerifiedDocumentsAndServesThem)
{
    testing::TempDir home;
    // Runs the command in a process of its own with an empty home folder, so the result does not
    // depend on files from an earlier run. The answer is read from the program's output and
    // compared with the body linked into this test.
    auto answer = testing::invoke(home.path().string(), "legal_get_document_content", {{"id", "tos"}});
    ASSERT_EQ(answer.exit_code, 0) << answer.err;
    auto content = json::parse(answer.out);
    EXPECT_EQ(content["version"], "2.9.3");
    EXPECT_EQ(content["body_markdown"], std::string(legal::document_body("tos").value()));
}

} // namespace
} // namespace ostrel
