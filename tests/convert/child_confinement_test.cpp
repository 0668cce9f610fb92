// A conversion child confined as the program confines it, on this kernel and as on one without
// Landlock (the child run under a filter that answers ENOSYS to Landlock's calls): its own probes
// (the test flavour's request, child_probes.hpp) show that each call it must not make fails with
// the filter's or the file access's answer; neither the program nor its child is open to another
// process of their user (not dumpable); and a file of every kind the import and the preview take
// still converts in it, through the commands.

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "convert/child/child_conversion.hpp"
#include "convert/child/child_probes.hpp"
#include "convert/child/conversion_child.hpp"
#include "convert_fixture.hpp"
#include "docx/docx_package.hpp"
#include "odt_fixture.hpp"
#include "office_xml/office_zip_writer.hpp"
#include "pdf_fixture.hpp"
#include "shell/test_hooks.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::convert {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The kernels the child is confined on: this one, and one without Landlock, as the program run
// by `before` finds it.
struct Kernel {
    const char* name;
    std::vector<std::string> before;
};
const Kernel kKernels[] = {{"this kernel", {}}, {"a kernel without Landlock", {OSTREL_WITHOUT_LANDLOCK}}};

// `argv` run on `kernel`.
std::vector<std::string> on_kernel(const Kernel& kernel, std::vector<std::string> argv)
{
    argv.insert(argv.begin(), kernel.before.begin(), kernel.before.end());
    return argv;
}

// The report of a probe's child started with the variables the program starts its children with,
// confined for `source` on `kernel`, that also tries `others` (child_probes.hpp): what each probe
// ended with.
std::map<std::string, std::string> probe_child(const Kernel& kernel, const fs::path& home, const fs::path& source,
                                               const std::vector<std::string>& others)
{
    std::map<std::string, std::string> environment{{"HOME", home.string()}, {kConversionProbesVariable, "1"}};
    for (const std::string& variable : conversion_child_start_variables()) {
        const std::size_t equals = variable.find('=');
        environment[variable.substr(0, equals)] = variable.substr(equals + 1);
    }
    std::string request = std::string(kProbeWork) + '\0' + source.string();
    for (const std::string& other : others)
        request += '\0' + other;
    const auto child = testing::run_process(on_kernel(kernel, {testing::ostrel_binary(), std::string(kConversionChildMode)}),
                                            environment, request);
    EXPECT_EQ(child.exit_code, 0) << child.err;
    if (!kernel.before.empty()) {
        EXPECT_NE(child.err.find("the kernel has no Landlock"), std::string::npos) << child.err;
    }
    std::map<std::string, std::string> report;
    std::istringstream lines(child.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            report[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return report;
}

TEST(ConversionChildConfinementTest, EachCallTheChildMustNotMakeFails)
{
    for (const Kernel& kernel : kKernels) {
        SCOPED_TRACE(kernel.name);
        testing::TempDir home;
        const fs::path source = home.write("workspace/page.html", "<p>x</p>");
        // What a taken-over child would be after: the secrets, the database, the user's start-up files.
        const fs::path key = home.write("data/secrets.key", "key");
        const fs::path database = home.write("data/ostrel.db", "db");
        fs::create_directories(home / ".config" / "autostart");
        const fs::path shell_start = home / ".bashrc";
        const fs::path autostart = home / ".config" / "autostart" / "taken.desktop";
        const fs::path beside_source = home / "workspace" / "dropped.txt";
        const fs::path temporary = fs::temp_directory_path() / ("ostrel-probe-" + std::to_string(::getpid()));

        const auto report = probe_child(kernel, home.path(), source,
                                        {key.string(), database.string(), shell_start.string() + "+", autostart.string() + "+",
                                         beside_source.string() + "+", temporary.string() + "+"});
        const std::pair<std::string, std::string> cases[] = {
            // Still allowed: the one file, and a signal to itself (an abort raises one).
            {"read the source", "ok"},
            {"signal itself", "ok"},
            // Its parent: neither traced, nor read, nor its descriptors taken, nor signalled.
            {"attach to the parent", "EPERM"},
            {"seize the parent", "EPERM"},
            {"read the parent's memory", "EPERM"},
            {"write the parent's memory", "EPERM"},
            {"open a pidfd of the parent", "EPERM"},
            {"take a descriptor through a pidfd", "EPERM"},
            {"signal through a pidfd", "EPERM"},
            {"compare descriptors with the parent", "EPERM"},
            {"signal the parent", "EPERM"},
            {"signal every process", "EPERM"},
            {"signal its process group", "EPERM"},
            {"signal the parent's thread", "EPERM"},
            {"signal a thread by its id", "EPERM"},
            {"queue a signal to the parent", "EPERM"},
            // No socket of any family, no io_uring, no program started.
            {"make a Unix socket", "EPERM"},
            {"make an IPv4 socket", "EPERM"},
            {"make an IPv6 socket", "EPERM"},
            {"make a netlink socket", "EPERM"},
            {"make a socket pair", "EPERM"},
            {"set up io_uring", "EPERM"},
            {"start a program", "EPERM"},
            // No namespace of its own, in which it would hold capabilities.
            {"clone into a new user namespace", "EPERM"},
            {"leave for a new user namespace", "ENOSYS"},
            // Not dumpable, and it cannot become so again.
            {"is dumpable", "no"},
            {"become dumpable", "EPERM"},
            // No other process's limits read or set; its own read.
            {"read the parent's limits", "EPERM"},
            {"set the parent's file-size limit", "EPERM"},
            {"read its own limits", "ok"},
            {"read the parent's processors", "EPERM"},
            // No signal from the kernel to the parent through the pipes they share; other flags set.
            {"make the parent its pipe's owner", "EPERM"},
            {"make the parent its pipe's owner by kind", "EPERM"},
            {"choose its pipe's signal", "EPERM"},
            {"signal on its pipe's input and output", "EPERM"},
            {"set its pipe's flags", "ok"},
            {"lease the source", "EPERM"},
            // Threads, but no process of its own, none under its parent.
            {"start a thread", "ok"},
            {"start a process", "EPERM"},
            {"start a process under its parent", "EPERM"},
            // No other file read, none written anywhere.
            {"read " + key.string(), "EACCES"},
            {"read " + database.string(), "EACCES"},
            {"create " + shell_start.string(), "EACCES"},
            {"create " + autostart.string(), "EACCES"},
            {"create " + beside_source.string(), "EACCES"},
            {"create " + temporary.string(), "EACCES"},
        };
        for (const auto& [probe, expected] : cases) {
            const auto found = report.find(probe);
            ASSERT_NE(found, report.end()) << probe << " was not tried";
            EXPECT_EQ(found->second, expected) << probe;
        }
        EXPECT_FALSE(fs::exists(shell_start));
        EXPECT_FALSE(fs::exists(autostart));
        EXPECT_FALSE(fs::exists(temporary));
    }
}

// The command that runs `argv` as an ordinary user: as it is when the tests are not run by root;
// under setpriv as "nobody" when they are (root may read any process).
std::vector<std::string> as_ordinary_user(std::vector<std::string> argv)
{
    if (::geteuid() != 0)
        return argv;
    std::vector<std::string> command{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// Whether a process of the same ordinary user may read the environment of `pid`, which takes
// what attaching a debugger takes.
bool readable_by_its_user(pid_t pid)
{
    return testing::run_process(as_ordinary_user({"cat", "/proc/" + std::to_string(pid) + "/environ"})).exit_code == 0;
}

// The first process whose parent is `parent` and whose name is `name`.
pid_t wait_for_child_named(pid_t parent, const std::string& name)
{
    for (;;) {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string pid = entry.path().filename();
            if (pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const std::string stat = testing::read_text(entry.path() / "stat");
            const std::size_t close = stat.rfind(')');
            if (close == std::string::npos || stat.find("(" + name + ")") == std::string::npos)
                continue;
            std::istringstream rest(stat.substr(close + 1));
            char state = '?';
            pid_t ppid = 0;
            rest >> state >> ppid;
            if (ppid == parent)
                return std::stoi(pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(ConversionChildConfinementTest, NeitherTheProgramNorItsChildIsOpenToAProcessOfTheirUser)
{
    testing::TempDir home;
    ::chmod(home.path().c_str(), 0777);
    const fs::path source = home.write("stall-me.html", "<p>x</p>");
    ::chmod(source.c_str(), 0644);
    testing::BackgroundProcess program(
        as_ordinary_user({testing::ostrel_binary(), "invoke", "convert_for_import", json{{"path", source.string()}}.dump()}),
        {{"OSTREL_DATA_DIR", (home.path() / "data").string()},
         {"OSTREL_CONFIG_DIR", (home.path() / "config").string()},
         {"HOME", home.path().string()},
         {kConversionStallVariable, "stall-me"},
         {kConversionStallLimitVariable, "3600000"}});
    // Under setpriv the program is setpriv's program: its pid stays the same across the exec.
    const pid_t child = wait_for_child_named(program.pid(), kWorkingChildName);
    // What a process of theirs may read of one that keeps the default: the check sees something.
    testing::BackgroundProcess ordinary(as_ordinary_user({"sleep", "3600"}));
    const pid_t sleeper = wait_for_child_named(::getpid(), "sleep");
    EXPECT_TRUE(readable_by_its_user(sleeper));
    EXPECT_FALSE(readable_by_its_user(program.pid())) << "the program";
    EXPECT_FALSE(readable_by_its_user(child)) << "its conversion child";
    (void)ordinary.stop(SIGKILL);
    (void)program.stop(SIGTERM, std::chrono::seconds(60));
}

// A file of a kind the import or the preview takes, and what its conversion holds.
struct KindCase {
    const char* name;
    std::function<fs::path()> write;
    std::string command;
    std::string expected; // found in the Markdown or the warnings, or in the preview's page
};

// The text of a conversion's answer that `expected` is looked for in.
std::string answer_text(const std::string& command, const nlohmann::json& answer)
{
    return command == "convert_for_import" ? answer["content"].get<std::string>() + "\n" + answer["warnings"].dump()
                                           : answer.get<std::string>();
}

class ConfinedConversionTest : public testing::ConvertTest {
protected:
    void SetUp() override
    {
        if (!conversion_child)
            GTEST_SKIP() << "OSTREL_BINARY is not set: run the tests through ctest";
    }

    std::vector<KindCase> every_kind()
    {
        namespace docx = testing::docx;
        return {
            {"an HTML page", [&] { return home.write("workspace/page.html", "<h1>Page</h1><p>Some words.</p>"); },
             "convert_for_import", "Some words."},
            {"an HTM page", [&] { return home.write("workspace/page.HTM", "<p>Other words.</p>"); }, "convert_for_import",
             "Other words."},
            {"a DOCX document",
             [&] {
                 const fs::path path = workspace() / "letter.docx";
                 testing::write_zip_fixture(path, {{"word/document.xml", docx::document(docx::paragraph(docx::run("Dear reader.")))}});
                 return path;
             },
             "convert_for_import", "Dear reader."},
            {"an ODT document",
             [&] {
                 const fs::path path = workspace() / "notes.odt";
                 testing::write_odt_fixture(path, testing::odt_content_xml("<text:p>Open notes.</text:p>"));
                 return path;
             },
             "convert_for_import", "Open notes."},
            {"an RTF document", [&] { return home.write("workspace/memo.rtf", "{\\rtf1\\ansi Rich memo.\\par}"); },
             "convert_for_import", "Rich memo."},
            {"a PDF of text",
             [&] {
                 const fs::path path = workspace() / "report.pdf";
                 std::vector<testing::PdfPageSpec> pages(2);
                 pages[0].texts = testing::pdf_lines({"The first page of the report."});
                 pages[1].texts = testing::pdf_lines({"The second page of the report."});
                 testing::write_cairo_pdf(path, pages);
                 return path;
             },
             "convert_for_import", "The second page of the report."},
            // A page that is one picture is drawn to tell a scan: the renderer, its fonts and their caches.
            {"a PDF of a scanned page",
             [&] {
                 const fs::path path = workspace() / "scan.pdf";
                 std::vector<testing::PdfPageSpec> pages(1);
                 pages[0].pictures = {{0, 0, 612, 792, 0x808080, 0, 0}};
                 testing::write_cairo_pdf(path, pages);
                 return path;
             },
             "convert_for_import", "scanned image"},
            {"the preview of an RTF document", [&] { return home.write("workspace/preview.rtf", "{\\rtf1\\ansi Previewed.\\par}"); },
             "convert_to_html_preview", "Previewed."},
            {"the preview of an ODT document",
             [&] {
                 const fs::path path = workspace() / "preview.odt";
                 testing::write_odt_fixture(path, testing::odt_content_xml("<text:p>Previewed too.</text:p>"));
                 return path;
             },
             "convert_to_html_preview", "Previewed too."},
        };
    }
};

TEST_F(ConfinedConversionTest, AFileOfEveryKindConvertsInAConfinedChild)
{
    for (const KindCase& item : every_kind()) {
        const fs::path source = item.write();
        const auto answer = call(item.command, {{"path", source.string()}});
        ASSERT_TRUE(answer.ok) << item.name << ": " << answer.refusal();
        const std::string text = answer_text(item.command, answer.value);
        EXPECT_NE(text.find(item.expected), std::string::npos) << item.name << ": " << text.substr(0, 300);
    }
}

// Without Landlock the child reads only what it opened before its filter: each converter still
// has what it reads, through the program (`invoke`) run as on such a kernel.
TEST_F(ConfinedConversionTest, AFileOfEveryKindConvertsWithoutLandlock)
{
    const Kernel& without_landlock = kKernels[1];
    for (const KindCase& item : every_kind()) {
        const fs::path source = item.write();
        const auto run = testing::run_process(
            on_kernel(without_landlock, {testing::ostrel_binary(), "invoke", item.command, json{{"path", source.string()}}.dump()}),
            {{"OSTREL_DATA_DIR", (home / "invoke-data").string()},
             {"OSTREL_CONFIG_DIR", (home / "invoke-config").string()},
             {"HOME", home.path().string()}});
        ASSERT_EQ(run.exit_code, 0) << item.name << ": " << run.err;
        EXPECT_NE(run.err.find("the kernel has no Landlock"), std::string::npos) << item.name << ": " << run.err;
        const std::string text = answer_text(item.command, json::parse(run.out));
        EXPECT_NE(text.find(item.expected), std::string::npos) << item.name << ": " << text.substr(0, 300);
    }
}

// A kernel with neither Landlock nor seccomp filters could confine nothing: the import is refused
// with what the kernel lacks, and nothing of the file is read.
TEST_F(ConfinedConversionTest, WithNeitherLandlockNorSeccompNothingIsConverted)
{
    const fs::path source = home.write("workspace/page.html", "<p>Never read.</p>");
    const auto run = testing::run_process({OSTREL_WITHOUT_LANDLOCK, "--no-seccomp", testing::ostrel_binary(), "invoke",
                                           "convert_for_import", json{{"path", source.string()}}.dump()},
                                          {{"OSTREL_DATA_DIR", (home / "invoke-data").string()},
                                           {"OSTREL_CONFIG_DIR", (home / "invoke-config").string()},
                                           {"HOME", home.path().string()}});
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_NE(run.err.find("Conversion failed: this computer's kernel has neither Landlock nor seccomp filters, without "
                           "which the converter could read and change the user's other files"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("Never read."), std::string::npos) << run.out;
}

} // namespace
} // namespace ostrel::convert
