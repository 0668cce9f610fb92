/*
 * Points the process's home and data folders at a fresh temporary folder during static
 * initialization, then builds an App and a Dispatcher over a separate data folder for each test.
 * Commands run through call, which dispatches and waits; ok and refused build on it and record a
 * failure, without ending the test, when the outcome is the other one. put and read_bytes go
 * straight to the disk, so a test can prepare and check exact bytes.
 */
#include "doc_templates/library_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "commands/doc_templates.hpp"
#include "runtime/main_loop.hpp"
#include "util/log.hpp"

namespace ostrel::testing {

namespace {

namespace fs = std::filesystem;

// Set while the program starts, before GIO can read and keep the user's own folders.
const fs::path k_template_trash_home = [] {
    // mkdtemp replaces the X's in this buffer, so afterwards pattern holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "ostrel-templates-home-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    return fs::path(pattern);
}();

// Defined after the path it removes, so it is destroyed first, while that path is still valid.
struct TemplateTrashHomeCleanup {
    ~TemplateTrashHomeCleanup()
    {
        std::error_code ignored;
        fs::remove_all(k_template_trash_home, ignored);
    }
} k_template_trash_home_cleanup;

} // namespace

fs::path template_trash_files() { return k_template_trash_home / "Trash" / "files"; }

void write_bytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    // The unnamed stream closes at the end of the statement, so the bytes are written before the
    // function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

TemplateLibraryTest::TemplateLibraryTest()
{
    fs::create_directories(home / "data");
    config = std::make_shared<OstrelConfig>(new_app_config(home / "data"));
    app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), AppPaths{home / "data", home / "config", ""},
                                std::vector<std::string>{}, home.path());
    app->services().manage(config);
    CommandHandlers handlers;
    bind_doc_templates_commands(handlers);
    dispatcher = std::make_unique<Dispatcher>(*app, std::move(handlers));
}

TemplateLibraryTest::~TemplateLibraryTest()
{
    // The dispatcher was built on *app, so it goes first.
    dispatcher.reset();
    app.reset();
}

Answer TemplateLibraryTest::call(const std::string& command, const nlohmann::json& args)
{
    return dispatch_and_wait(*dispatcher, command, args);
}

nlohmann::ordered_json TemplateLibraryTest::ok(const std::string& command, const nlohmann::json& args)
{
    auto answer = call(command, args);
    EXPECT_TRUE(answer.ok) << command << " " << args << ": " << answer.value;
    return answer.value;
}

std::string TemplateLibraryTest::refused(const std::string& command, const nlohmann::json& args)
{
    auto answer = call(command, args);
    EXPECT_FALSE(answer.ok) << command << " " << args << " answered " << answer.value;
    return answer.refusal();
}

fs::path TemplateLibraryTest::put(const std::string& id, const std::string& text) const
{
    write_bytes(file(id), text);
    return file(id);
}

} // namespace ostrel::testing
