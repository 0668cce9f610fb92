/*
 * Builds the two fixtures of the legal tests. `LegalApp` puts a real database into an App and
 * sends commands through the dispatcher, while `rows()` and `execute()` go to the same database
 * directly, so a test can prepare and check stored state. `TestTexts` makes manifest entries and
 * document texts from the same input; a test may then edit `manifest` before `set()` turns the
 * present state into what the program's functions take.
 */
#include "legal/legal_test_support.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "commands/legal.hpp"
#include "database/vector_extension.hpp"
#include "settings/ostrel_config.hpp"
#include "util/content_hash.hpp"
#include "util/log.hpp"

namespace ostrel::testing {

namespace {
// The tests open many databases; their routine log lines would bury the test output.
const bool k_quiet_logs = [] {
    // Zero keeps a level already set in the environment. The variable must be in place before the
    // log is initialised from it on the next line.
    setenv("OSTREL_LOG", "warn", /*overwrite=*/0);
    log::init_from_environment();
    return true;
}();
} // namespace

LegalApp::LegalApp() : m_data_dir(m_home / "data")
{
    std::filesystem::create_directories(m_data_dir);
    auto registered = register_vector_extension();
    EXPECT_TRUE(registered) << registered.error().message();
    auto opened = open_database(m_data_dir / "ostrel.db");
    // A constructor cannot use the fatal ASSERT macros, so the failure is recorded and
    // construction stops here, with `m_db`, `m_app` and `m_dispatcher` still null.
    if (!opened) {
        ADD_FAILURE() << "open_database: " << opened.error().message();
        return;
    }
    m_db = *opened;
    AppPaths paths;
    paths.data_dir = m_data_dir;
    paths.config_dir = m_home / "config";
    m_app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), paths, std::vector<std::string>{},
                                  std::filesystem::current_path());
    m_app->services().manage(std::make_shared<OstrelConfig>(new_app_config(m_data_dir)));
    m_app->services().manage(m_db);
    CommandHandlers handlers;
    bind_legal_commands(handlers);
    m_dispatcher = std::make_unique<Dispatcher>(*m_app, std::move(handlers));
}

LegalApp::~LegalApp()
{
    // The runtime's threads end with the App, before the database goes.
    m_dispatcher.reset();
    // The dispatcher was built on `*m_app`, so it goes first. `m_db` and then the temporary folder
    // end afterwards, in reverse order of declaration.
    m_app.reset();
}

Answer LegalApp::call(const std::string& command, const nlohmann::json& args)
{
    return dispatch_and_wait(*m_dispatcher, command, args);
}

std::vector<nlohmann::json> LegalApp::rows()
{
    std::vector<nlohmann::json> rows;
    auto locked = m_db->lock();
    // The column order must match `names` below, which is read by position.
    auto statement = locked->prepare(
        "SELECT id, document_id, document_version, accepted_at, withdrawn_at, locale, app_version, os_platform, "
        "device_id_hash, account_id, ip_hash, user_agent_hash, acceptance_method, notes FROM acceptances ORDER BY id");
    EXPECT_TRUE(statement) << statement.error().message();
    if (!statement)
        return rows;
    while (true) {
        // The outer result reports an error; the inner one is false once no row is left.
        auto stepped = statement->step();
        EXPECT_TRUE(stepped) << stepped.error().message();
        if (!stepped || !*stepped)
            break;
        nlohmann::json row = nlohmann::json::object();
        constexpr const char* names[] = {"id", "document_id", "document_version", "accepted_at", "withdrawn_at",
                                         "locale", "app_version", "os_platform", "device_id_hash", "account_id",
                                         "ip_hash", "user_agent_hash", "acceptance_method", "notes"};
        // Values other than NULL are read as converted text, so an `id` of 1 comes out as "1".
        for (int column = 0; column < 14; ++column)
            row[names[column]] = statement->is_null(column) ? nlohmann::json() : nlohmann::json(statement->converted_text(column));
        rows.push_back(row);
    }
    return rows;
}

void LegalApp::execute(const std::string& sql)
{
    auto locked = m_db->lock();
    auto done = locked->execute_batch(sql);
    // ASSERT returns from this function only; the calling test goes on with the failure recorded.
    ASSERT_TRUE(done) << done.error().message();
}

std::string front_matter_text(const TestDocument& document)
{
    return str_cat("---\nid: ", document.id, "\nversion: ", document.version, "\ntitle: ", document.id,
                   "\nlanguage: en\nrequired: ", document.required ? "true" : "false", "\norder: ", document.order,
                   "\nrequires_reaccept_above_version: ", document.threshold, "\n---\n", document.body);
}

TestTexts::TestTexts(std::vector<TestDocument> documents)
{
    // The empty array is explicit so that a set without documents still writes a list, which the
    // reader requires, and not null.
    manifest = {{"manifest_version", "1"}, {"generated_at", "2025-01-01T00:00:00.000Z"}, {"documents", nlohmann::ordered_json::array()}};
    for (const auto& document : documents) {
        manifest["documents"].push_back({
            {"id", document.id},
            {"file", document.id + ".md"},
            {"version", document.version},
            {"sha256", sha256_hex(document.body)},
            {"title", "Title of " + document.id},
            {"language", "en"},
            {"required", document.required},
            {"order", document.order},
            {"requires_reaccept_above_version", document.threshold},
        });
        m_ids.push_back(document.id);
        m_texts.push_back(document.text_override.value_or(front_matter_text(document)));
    }
}

legal::LegalTextSet TestTexts::set()
{
    // Edits to `manifest` reach the text only here. Text and views are rebuilt in the members, so
    // a further call invalidates a set taken earlier, and no set may outlive this object.
    m_manifest_text = manifest.dump(2);
    m_views.clear();
    for (std::size_t index = 0; index < m_ids.size(); ++index)
        m_views.push_back({m_ids[index], m_texts[index]});
    return {m_manifest_text, m_views};
}

legal::LegalManifest TestTexts::parsed()
{
    auto texts = set();
    auto manifest_value = legal::parse_legal_manifest(texts.manifest_json);
    EXPECT_TRUE(manifest_value) << manifest_value.error().message();
    // A failed parse, recorded above, gives an empty manifest instead of an access to a missing
    // value.
    return manifest_value.value_or(legal::LegalManifest{});
}

} // namespace ostrel::testing
