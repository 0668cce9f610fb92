// Letting go of the mapped code pages: the program's own file pages go out of its memory, and it
// runs on as before, its relocated tables and written data untouched.

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/mapped_code.hpp"

namespace ostrel {
namespace {

// The file-backed part of this process's memory, in KiB (RssFile of /proc/self/status).
long resident_file_kib()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long value = 0;
        if (key == "RssFile:" && status >> value)
            return value;
    }
    return -1;
}

struct Shape {
    virtual ~Shape() = default;
    virtual int sides() const = 0;
};
struct Triangle : Shape {
    int sides() const override { return 3; }
};

int g_written = 0;

TEST(MappedCode, TheProgramsFilePagesGoAndItRunsOnAsBefore)
{
    g_written = 41;
    std::unique_ptr<Shape> shape = std::make_unique<Triangle>();
    const std::function<int(int)> twice = [](int value) { return 2 * value; };
    std::string text = "relocated";
    const long before = resident_file_kib();
    ASSERT_GT(before, 0);

    release_mapped_code();

    EXPECT_LT(resident_file_kib(), before);
    // Code, read-only data, tables relocated at load and data written since all hold.
    EXPECT_EQ(shape->sides(), 3);
    EXPECT_EQ(twice(21), 42);
    EXPECT_EQ(++g_written, 42);
    EXPECT_EQ(text + " pointers", "relocated pointers");
    std::vector<int> grown;
    for (int value = 0; value < 1000; ++value)
        grown.push_back(value);
    EXPECT_EQ(grown.back(), 999);
    // Again, with the pages just mapped back.
    release_mapped_code();
    EXPECT_EQ(shape->sides(), 3);
}

} // namespace
} // namespace ostrel
