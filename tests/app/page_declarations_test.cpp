// The page's copies of the back end's declarations (app/page_declarations.hpp) are committed, so
// that the page's type check and tests run without a build of the back end; this test fails while
// one of them differs from what the declarations give, and names the command that writes it.

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "app/page_declarations.hpp"

namespace ostrel {
namespace {

// The first line at which `a` and `b` differ, counted from 1.
std::size_t first_different_line(const std::string& a, const std::string& b)
{
    std::size_t line = 1;
    for (std::size_t idx = 0; idx < a.size() && idx < b.size() && a[idx] == b[idx]; ++idx)
        line += a[idx] == '\n';
    return line;
}

TEST(PageDeclarations, ThePagesCopiesAreWhatTheDeclarationsGive)
{
    for (const auto& file : page_declaration_files()) {
        const std::string path = std::string(OSTREL_PAGE_SOURCES) + "/" + file.path;
        std::ifstream in(path, std::ios::binary);
        const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(committed == file.text)
            << "web/src/" << file.path << " differs from the back end's declarations from line "
            << first_different_line(committed, file.text)
            << " on: run `cmake --build build --target page-declarations` and commit it";
    }
}

} // namespace
} // namespace ostrel
