// The command table is data the page and the back end agree on: its shape is checked here, and the
// rows that have a handler are listed, so a later feature that binds its commands shows up.

#include <set>

#include <gtest/gtest.h>

#include "app/bind_commands.hpp"
#include "app/command_table.hpp"

namespace ostrel {
namespace {

TEST(CommandTableTest, HasEveryCommandOnceWithItsMode)
{
    const auto& table = command_table();
    std::set<std::string_view> names;
    size_t sync = 0;
    size_t longest = 0;
    size_t shortest = 1000;
    for (const auto& row : table) {
        EXPECT_TRUE(names.insert(row.name).second) << "duplicate " << row.name;
        sync += row.mode == CommandMode::Sync;
        longest = std::max(longest, row.name.size());
        shortest = std::min(shortest, row.name.size());
        EXPECT_EQ(find_command_row(row.name), &row);
    }
    EXPECT_EQ(table.size(), 226u);
    EXPECT_EQ(sync, 63u);
    EXPECT_EQ(longest, 35u);
    EXPECT_EQ(shortest, 4u);
    EXPECT_EQ(find_command_row("Chat"), nullptr);

    const auto* attachment = find_command_row("save_chat_attachment");
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->payload, Payload::RawBytes);
    EXPECT_TRUE(attachment->args.empty());

    const auto* chat = find_command_row("chat_document_with_tools");
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->mode, CommandMode::Async);
    EXPECT_EQ(chat->args.size(), 10u);
}

TEST(CommandTableTest, BoundHandlersAreRowsOfTheTable)
{
    auto handlers = bind_all_commands();
    auto bound = handlers.bound_names();
    for (auto name : bound)
        EXPECT_NE(find_command_row(name), nullptr) << name;
    std::string listing;
    for (auto name : bound)
        listing += std::string(name) + " ";
    RecordProperty("bound_commands", listing);
    std::cout << bound.size() << " of " << command_table().size() << " commands bound: " << listing << "\n";
    for (const char* expected : {"get_distribution_channel", "get_install_location_issue", "clipboard_has_text",
                                 "menu_set_accelerators", "menu_set_ostrels"})
        EXPECT_NE(handlers.find(expected), nullptr) << expected;
}

} // namespace
} // namespace ostrel
