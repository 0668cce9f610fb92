// The runtime-device setting: its text forms, the warning and info lines, the flags, and the read
// through a real database.

#include "engine/runtime_device.hpp"

#include <gtest/gtest.h>

#include "support/database_probe.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::engine {
namespace {

// The line a stored value should cause. Nothing means that neither the warning nor the info line
// may appear.
enum class Logged { Nothing, Warning, Info };

// An empty `stored` means that the settings table has no row, which is different from a row
// holding an empty string, although both give Cpu without a warning.
struct DeviceCase {
    std::optional<std::string> stored;
    RuntimeDevice expected;
    Logged logged;
};

TEST(RuntimeDevice, ReadsEveryStoredForm)
{
    const RuntimeDevice cpu = RuntimeDeviceCpu{};
    const RuntimeDevice automatic = RuntimeDeviceAuto{};
    const RuntimeDevice pinned = RuntimeDeviceRecord{"vulkan", "Radeon 780M", "0"};
    // Bare words are trimmed and matched in any case, so "  Auto \n" works. Quoted JSON is strict:
    // "AUTO" in quotes is unknown and falls back to Cpu with a warning. In object form `auto` and
    // `cpu` accept only null, and exactly one key is allowed. A device needs backend, name and id,
    // given by name or as an array in that order. Text after the JSON value spoils it.
    const std::vector<DeviceCase> cases = {
        {std::nullopt, cpu, Logged::Nothing},
        {"", cpu, Logged::Nothing},
        {"   ", cpu, Logged::Nothing},
        {"AUTO", automatic, Logged::Nothing},
        {"  Auto \n", automatic, Logged::Nothing},
        {"CPU", cpu, Logged::Nothing},
        {"\"auto\"", automatic, Logged::Nothing},
        {"\"cpu\"", cpu, Logged::Nothing},
        {"\"AUTO\"", cpu, Logged::Warning},
        {"gpu", cpu, Logged::Warning},
        {"\"device\"", cpu, Logged::Warning},
        {"{\"auto\":null}", automatic, Logged::Nothing},
        {"{\"cpu\":null}", cpu, Logged::Nothing},
        {"{\"auto\":1}", cpu, Logged::Warning},
        {"{\"device\":\"vulkan\"}", cpu, Logged::Warning},
        {"{\"device\":{\"backend\":\"vulkan\",\"name\":\"Radeon 780M\"}}", cpu, Logged::Warning},
        {"{\"device\":{\"backend\":\"vulkan\",\"name\":\"Radeon 780M\",\"id\":\"0\"}}", pinned, Logged::Info},
        {"{\"device\":[\"vulkan\",\"Radeon 780M\",\"0\"]}", pinned, Logged::Info},
        {"{\"auto\":null,\"cpu\":null}", cpu, Logged::Warning},
        {"\"auto\" x", cpu, Logged::Warning},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.stored.value_or("<no row>"));
        // A new capture for each case, so a line logged by an earlier entry cannot satisfy a later
        // one.
        ostrel::testing::LogCapture log;
        EXPECT_EQ(runtime_device_from_setting(entry.stored), entry.expected);
        bool warned = log.contains("[engine] unrecognised local_runtime_device setting (");
        bool informed = log.contains("[engine] local_runtime_device pins vulkan/Radeon 780M (0); device pinning "
                                     "arrives with runtime cards, running as Auto");
        // Both flags are checked for every entry, so an unexpected line fails the case just as a
        // missing one does.
        EXPECT_EQ(warned, entry.logged == Logged::Warning);
        EXPECT_EQ(informed, entry.logged == Logged::Info);
    }
}

TEST(RuntimeDevice, TheWarningNamesTheParseErrorAndTheVariants)
{
    ostrel::testing::LogCapture log;
    // The result is dropped because the table above covers the fallback; here only the wording
    // counts. The quotes make the value valid JSON, so the error is about the variant and not
    // about the syntax.
    runtime_device_from_setting("\"gpu\"");
    EXPECT_TRUE(log.contains("ostrel_lib::engine::runtime_device: [engine] unrecognised local_runtime_device setting "
                             "(unknown variant `gpu`, expected one of `cpu`, `auto`, `device`); using Cpu"));
}

TEST(RuntimeDevice, FlagsDependOnlyOnWhetherTheProcessorAloneIsChosen)
{
    EXPECT_EQ(device_arguments(RuntimeDeviceCpu{}), (std::vector<std::string>{"--device", "none"}));
    EXPECT_EQ(device_arguments(RuntimeDeviceAuto{}), (std::vector<std::string>{"-ngl", "99"}));
    // The contents of the record do not reach the flags: a pinned device runs with the same
    // arguments as Auto, as the info line tells the user.
    EXPECT_EQ(device_arguments(RuntimeDeviceRecord{"a", "b", "c"}), device_arguments(RuntimeDeviceAuto{}));
}

TEST(RuntimeDevice, LoadsTheSettingFromTheDatabase)
{
    ostrel::testing::TempDir home;
    auto database = ostrel::testing::open_or_die(home / "ostrel.db");
    ASSERT_TRUE(database);
    // The fresh database has no row for this key yet, so the default, Cpu, is read.
    EXPECT_EQ(load_runtime_device_setting(*database), RuntimeDevice(RuntimeDeviceCpu{}));
    // The spaces around the word show that the value from the database goes through the same
    // trimming as the bare words in the table.
    ostrel::testing::exec(*database, "INSERT INTO settings (key, value) VALUES ('local_runtime_device', ' auto ')");
    EXPECT_EQ(load_runtime_device_setting(*database), RuntimeDevice(RuntimeDeviceAuto{}));
}

} // namespace
} // namespace ostrel::engine
