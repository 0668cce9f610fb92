// The validator against the draft-07 files of the public JSON Schema test suite: every case of
// every file whose keywords the validator supports must give the suite's verdict.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "json_schema/schema_validator.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ostrel::json_schema::SchemaValidator;

// Groups of the suite that need what the validator refuses on purpose: documents fetched from
// elsewhere, and base URIs changed by "$id" inside a document.
const std::set<std::pair<std::string, std::string>> kSkippedGroups = {
    {"definitions.json", "valid definition"},
    {"definitions.json", "invalid definition"},
    {"ref.json", "remote ref, containing refs itself"},
    {"ref.json", "Recursive references between schemas"},
};

json read_json(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
}

TEST(JsonSchemaSuite, Draft07FilesGiveTheSuitesVerdicts)
{
    fs::path suite = OSTREL_JSON_SCHEMA_SUITE_DIR;
    ASSERT_TRUE(fs::is_directory(suite)) << suite << " is missing: run scripts/setup";
    std::size_t cases_run = 0;
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(suite)) {
        std::string file = entry.path().filename().string();
        // Remote references are refused by design; "optional" holds formats and big numbers.
        if (!entry.is_regular_file() || file == "refRemote.json")
            continue;
        ++files;
        for (const json& group : read_json(entry.path())) {
            std::string description = group["description"];
            if (kSkippedGroups.contains({file, description}))
                continue;
            auto validator = SchemaValidator::compile(group["schema"]);
            ASSERT_TRUE(validator.has_value())
                << file << " / " << description << ": " << validator.error().message();
            for (const json& test : group["tests"]) {
                bool expected = test["valid"];
                auto findings = validator->validate(test["data"]);
                EXPECT_EQ(findings.empty(), expected) << file << " / " << description << " / " << test["description"]
                    << (findings.empty() ? "" : ": " + findings.front().message);
                EXPECT_EQ(validator->is_valid(test["data"]), expected) << file << " / " << description << " / "
                    << test["description"] << " (is_valid)";
                ++cases_run;
            }
        }
    }
    // The folder read is the suite's, not an empty one.
    EXPECT_GT(files, 0u);
    EXPECT_GT(cases_run, 0u);
}

} // namespace
