// Support diagnostics: the readers of the system files as tables, and the record as the command
// gives it.

#include <sys/utsname.h>

#include <gtest/gtest.h>

#include "app/support_diagnostics.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

// Each row gives a whole os-release text and the name expected from it. The texts go straight to
// the reader, so the result doesn't depend on the machine that runs the test.
TEST(SupportDiagnosticsTest, PrettyNameIsReadAsTheShellWouldQuoteIt)
{
    struct Case {
        const char* text;
        // Empty stands for two situations the reader doesn't tell apart: no PRETTY_NAME line, and
        // a value with nothing left after trimming.
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Single quoted \\ kept'\n", "Single quoted \\ kept"},
        {"PRETTY_NAME=\"Escaped \\\"quote\\\" and \\\\ slash\"", "Escaped \"quote\" and \\ slash"},
        {"PRETTY_NAME=Unquoted\n", "Unquoted"},
        {"PRETTY_NAME=\"  padded  \"\n", "padded"},
        {"PRETTY_NAME=\"   \"\n", std::nullopt},
        {"PRETTY_NAME=\n", std::nullopt},
        {"NAME=Only\nVERSION=1\n", std::nullopt},
        {"", std::nullopt},
        {"# PRETTY_NAME=\"commented\"\nPRETTY_NAME=\"real\"\n", "real"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(os_release_pretty_name(each.text), each.name);
    }
}

TEST(SupportDiagnosticsTest, TheFirstProcessorsModelNameIsTrimmed)
{
    struct Case {
        const char* text;
        std::optional<std::string> model;
    };
    // The first text has two processors, and the earlier name must win. The second puts a plain
    // "model" line before "model name", so matching on the prefix alone would give 85. A text
    // without the key and a value of blanks both give no model.
    const Case cases[] = {
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t:   Intel(R) Xeon(R) CPU @ 2.20GHz  \n"
         "processor\t: 1\nmodel name\t: Second\n",
         "Intel(R) Xeon(R) CPU @ 2.20GHz"},
        {"processor\t: 0\nmodel\t\t: 85\nmodel name\t: AMD EPYC 7B13\n", "AMD EPYC 7B13"},
        {"processor\t: 0\nBogoMIPS\t: 50.00\nCPU part\t: 0xd0c\n", std::nullopt},
        {"model name\t:    \n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(cpuinfo_model_name(each.text), each.model);
    }
}

TEST(SupportDiagnosticsTest, MemoryIsRoundedToWholeGibibytes)
{
    // One gibibyte, 2 to the power 30, so the table can state its inputs in gibibytes.
    constexpr double gib = 1073741824.0;
    struct Case {
        double bytes;
        std::uint32_t gb;
    };
    // Halves round up: 15.5 gives 16 and 15.4 gives 15. A negative size gives 0. 5e20 bytes is
    // about 4.7e11 gibibytes, more than 32 bits hold, so it stops at 4294967295; the last row
    // reaches that same limit exactly.
    const Case cases[] = {
        {15.5 * gib, 16}, {15.4 * gib, 15}, {0, 0}, {0.49 * gib, 0}, {0.5 * gib, 1}, {-5, 0},
        {5e20, 4294967295u}, {4294967295.0 * gib, 4294967295u},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.bytes);
        EXPECT_EQ(ram_gb_from_bytes(each.bytes), each.gb);
    }
}

TEST(SupportDiagnosticsTest, TheRecordWritesEveryKeyInOrderWithNullForTheAbsent)
{
    // os_version and cpu_model are left unset on purpose: they are the two that must appear as
    // null.
    SupportDiagnostics diagnostics;
    diagnostics.app_version = "1.6.1";
    diagnostics.platform = "linux-x86_64";
    diagnostics.os_name = "Linux";
    diagnostics.arch = "x86_64";
    diagnostics.ram_gb = 8;
    // Comparing the dumped text, not the parsed values, also pins the order of the keys and the
    // presence of the null ones.
    EXPECT_EQ(to_json(diagnostics).dump(),
              R"({"app_version":"1.6.1","platform":"linux-x86_64","os_name":"Linux","os_version":null,"arch":"x86_64","cpu_model":null,"ram_gb":8})");
}

TEST(SupportDiagnosticsProgramTest, TheCommandDescribesThisMachine)
{
    testing::TempDir home;
    auto answer = testing::invoke(home.path().string(), "support_diagnostics", nlohmann::json::object());
    // Stops here on failure, because parsing the output of a failed run would throw and hide the
    // error text.
    ASSERT_EQ(answer.exit_code, 0) << answer.err;
    auto record = nlohmann::json::parse(answer.out);
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record.size(), 7u);

    // uname is asked directly, so the expected architecture comes from the kernel and not from the
    // code under test.
    struct utsname names {};
    ASSERT_EQ(::uname(&names), 0);
    std::string arch = names.machine;
    EXPECT_EQ(record["app_version"], "1.6.1");
    EXPECT_EQ(record["platform"], "linux-" + arch);
    EXPECT_EQ(record["arch"], arch);
    EXPECT_EQ(record["os_name"], "Linux");
    EXPECT_TRUE(record["os_version"].is_string() || record["os_version"].is_null());
    // Both sides are booleans: a version is expected exactly when either of the two release files
    // exists.
    EXPECT_EQ(record["os_version"].is_string(), std::filesystem::exists("/etc/os-release") ||
                                                    std::filesystem::exists("/usr/lib/os-release"));
    EXPECT_TRUE(record["cpu_model"].is_string() || record["cpu_model"].is_null());
    ASSERT_TRUE(record["ram_gb"].is_number_unsigned());
    EXPECT_GT(record["ram_gb"].get<std::uint64_t>(), 0u) << "this machine has memory";
    EXPECT_EQ(answer.out.find("/home"), std::string::npos) << "no paths";
}

} // namespace
} // namespace ostrel
