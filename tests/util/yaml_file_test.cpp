// The size limit of the YAML files the user keeps: a file of exactly the limit is read, one byte
// more is refused with the text naming the file, and what is not a plain file is refused unread.

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "util/yaml/yaml_file.hpp"

namespace ostrel::yaml {
namespace {

using testing::TempDir;

constexpr FileKind k_small{"test file", 16};

TEST(YamlFile, ReadsUpToTheLimitAndRefusesEveryByteAbove)
{
    TempDir home;
    struct Case {
        const char* name;
        std::string content;
        bool read;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"exactly the limit", std::string(16, 'a'), true},
        {"one byte above", std::string(17, 'a'), false},
        {"far above", std::string(100000, 'a'), false},
    };
    for (const Case& test_case : cases) {
        auto file = home.write(std::string(test_case.name) + ".yaml", test_case.content);
        auto text = read_file(file, k_small);
        if (test_case.read) {
            ASSERT_TRUE(text) << test_case.name << ": " << text.error().error.message();
            EXPECT_EQ(*text, test_case.content) << test_case.name;
        } else {
            ASSERT_FALSE(text) << test_case.name;
            EXPECT_EQ(text.error().fault, FileFault::TooLarge) << test_case.name;
            EXPECT_EQ(text.error().error.message(), file.string() + " is larger than 16 bytes, the limit of a test file");
        }
    }
}

TEST(YamlFile, WhatIsNoPlainFileIsRefusedUnread)
{
    TempDir home;
    const auto pipe = home.path() / "pipe.yaml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto from_pipe = read_file(pipe, k_small); // would wait for a writer if it were opened for blocking reads
    ASSERT_FALSE(from_pipe);
    EXPECT_EQ(from_pipe.error().fault, FileFault::Unreadable);
    EXPECT_EQ(from_pipe.error().error.message(), "Not a regular file");

    auto folder = read_file(home.path(), k_small);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().error.message(), "Is a directory (os error 21)");
    auto missing = read_file(home.path() / "none.yaml", k_small);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().error.message(), "No such file or directory (os error 2)");
}

TEST(YamlFile, TheLimitsAreNamedInMebibytes)
{
    EXPECT_EQ(too_large_text("a.yaml", kRecipeFile), "a.yaml is larger than 1 MiB, the limit of a recipe file");
    EXPECT_EQ(too_large_text("prompts.yaml", kPromptOverridesFile),
              "prompts.yaml is larger than 4 MiB, the limit of a prompt overrides file");
    EXPECT_EQ(too_large_text("settings.yaml", kSettingsFile),
              "settings.yaml is larger than 1 MiB, the limit of a settings file");
}

} // namespace
} // namespace ostrel::yaml
