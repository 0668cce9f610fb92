#pragma once

// What the legal tests share: an in-process application with a real database and configuration
// handle behind the real dispatcher, and sets of legal texts made up by a test (the program's
// functions take them in place of the built-in set, so no second build is needed).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/dispatcher.hpp"
#include "database/database.hpp"
#include "legal/builtin_legal_texts.hpp"
#include "legal/legal_manifest.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {

// An App whose services are a database in a TempDir (`data/ostrel.db`) and the configuration handle
// of `data/`, with the legal commands bound.
class LegalApp {
public:
    LegalApp();
    ~LegalApp();

    // Calls `command` with `args` through the dispatcher and waits for its one answer.
    Answer call(const std::string& command, const nlohmann::json& args = nlohmann::json::object());

    Database& db() { return *m_db; }
    const std::filesystem::path& data_dir() const { return m_data_dir; }

    // Every row of `acceptances` in insertion order, as objects of its columns (NULL as null).
    std::vector<nlohmann::json> rows();
    // Runs one statement on the database, failing the test on error.
    void execute(const std::string& sql);

private:
    TempDir m_home;
    std::filesystem::path m_data_dir;
    std::shared_ptr<Database> m_db;
    std::unique_ptr<App> m_app;
    std::unique_ptr<Dispatcher> m_dispatcher;
};

// One document of a made-up set: its front matter lines (without the delimiters) and its body.
struct TestDocument {
    std::string id;
    std::string version = "1.0.0";
    bool required = true;
    std::int32_t order = 1;
    std::string threshold = "0.0.0";
    std::string body = "\n# Title\n\nText.\n";
    // Changes the text after the manifest was made, as an edit without regeneration would.
    std::optional<std::string> text_override;
};

// A set of texts whose manifest lists `documents` with the correct digests of their bodies.
class TestTexts {
public:
    explicit TestTexts(std::vector<TestDocument> documents);

    // The manifest JSON (editable before `set()` is taken) and the texts.
    nlohmann::ordered_json manifest;
    legal::LegalTextSet set();
    legal::LegalManifest parsed();

private:
    std::vector<std::string> m_ids;
    std::vector<std::string> m_texts;
    std::string m_manifest_text;
    std::vector<legal::LegalText> m_views;
};

// A document's full text: front matter naming `document`, then its body.
std::string front_matter_text(const TestDocument& document);

} // namespace ostrel::testing
