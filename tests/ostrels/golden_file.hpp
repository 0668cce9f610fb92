#pragma once

// Golden files of the recipe tests, under tests/fixtures/ostrels/. Run a test with
// OSTREL_UPDATE_GOLDEN=1 to write the files anew from what the code gives, then review the diff.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace ostrel::testing {

inline std::filesystem::path golden_path(const std::string& name)
{
    return std::filesystem::path(OSTREL_GOLDEN_DIR) / name;
}

inline void expect_golden(const std::string& name, const std::string& actual)
{
    const std::filesystem::path path = golden_path(name);
    if (std::getenv("OSTREL_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing golden file " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "golden file " << path;
}

} // namespace ostrel::testing
