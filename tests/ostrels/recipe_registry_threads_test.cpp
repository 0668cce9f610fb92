// Finds and lists on other threads while the registry reloads: each sees the old map or the new
// one, never one being emptied or refilled. Built once more with ThreadSanitizer.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ostrels/builtin/builtin_ostrels.hpp"
#include "ostrels/ostrel_registry.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

TEST(RecipeRegistryThreads, ReadersSeeWholeMapsDuringReloads)
{
    testing::TempDir home;
    constexpr int kSmall = 5;
    constexpr int kLarge = 40;
    auto write_recipe = [&](int index) {
        home.write("ostrels/r" + std::to_string(index) + ".yaml",
                   "id: r" + std::to_string(index) + "\nname: R" + std::to_string(index) + "\ntemplate: t\n");
    };
    for (int index = 0; index < kSmall; ++index)
        write_recipe(index);
    auto made = init_ostrel_registry(OstrelConfig(home.path()));
    ASSERT_TRUE(made) << made.error().message();
    auto registry = *made;

    std::atomic<bool> done{false};
    std::atomic<int> bad_sizes{0};
    std::atomic<int> failed_finds{0};
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 3; ++reader) {
        readers.emplace_back([&] {
            while (!done.load()) {
                auto listed = registry->list_registry_ostrels();
                // The built-in recipes are in every map as well.
                const std::size_t builtins = builtin_ostrels().size();
                if (!listed || (listed->size() != std::size_t{kSmall} + builtins && listed->size() != std::size_t{kLarge} + builtins))
                    ++bad_sizes;
                if (!registry->find_ostrel("r0"))
                    ++failed_finds;
            }
        });
    }
    // The folder changes only between reloads, so every load gives one of the two sizes.
    for (int round = 0; round < 20; ++round) {
        if (round % 2 == 0) {
            for (int index = kSmall; index < kLarge; ++index)
                write_recipe(index);
        } else {
            for (int index = kSmall; index < kLarge; ++index)
                std::filesystem::remove(home / ("ostrels/r" + std::to_string(index) + ".yaml"));
        }
        ASSERT_TRUE(registry->load_all_ostrels());
    }
    done = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(bad_sizes.load(), 0);
    EXPECT_EQ(failed_finds.load(), 0);
}

} // namespace
} // namespace ostrel
