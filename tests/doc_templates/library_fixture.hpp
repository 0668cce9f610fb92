#pragma once

// A data folder and an in-process App whose dispatcher has the template commands bound, for the
// tests that call them with JSON arguments as the page does. The program's home and data folders
// (where the desktop's trash lives) are set to a temporary folder before anything reads them.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/dispatcher.hpp"
#include "shell/app.hpp"
#include "settings/ostrel_config.hpp"
#include "support/dispatch_call.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {

inline constexpr const char* kNotInLibrary = "This template is not in the library.";

// The trash of this test program: $XDG_DATA_HOME/Trash/files.
std::filesystem::path template_trash_files();

void write_bytes(const std::filesystem::path& path, const std::string& bytes);
std::string read_bytes(const std::filesystem::path& path);

class TemplateLibraryTest : public ::testing::Test {
protected:
    TemplateLibraryTest();
    ~TemplateLibraryTest() override;

    Answer call(const std::string& command, const nlohmann::json& args);
    // The answer of a call that must succeed, keys in the order written.
    nlohmann::ordered_json ok(const std::string& command, const nlohmann::json& args);
    // The refusal text of a call that must fail.
    std::string refused(const std::string& command, const nlohmann::json& args);

    std::filesystem::path library() const { return home / "data" / "templates"; }
    std::filesystem::path file(const std::string& id) const { return library() / id; }
    // Writes a template file into the library, making the folder.
    std::filesystem::path put(const std::string& id, const std::string& text) const;

    TempDir home;
    std::shared_ptr<OstrelConfig> config;
    std::unique_ptr<App> app;
    std::unique_ptr<Dispatcher> dispatcher;
};

} // namespace ostrel::testing
