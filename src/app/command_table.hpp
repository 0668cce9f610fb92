#pragma once

#include <string_view>
#include <vector>

namespace ostrel {

enum class CommandMode { Sync, Async };
enum class Payload { Json, RawBytes };

// One command the page can call. `services` are the keys of the shared services its handler takes and
// `args` the camelCase keys of the page's arguments, both in the handler's order.
struct CommandRow {
    std::string_view name;
    CommandMode mode;
    std::vector<std::string_view> services;
    std::vector<std::string_view> args;
    Payload payload = Payload::Json;
};

// The fixed table of every command, in groups of their owning feature.
const std::vector<CommandRow>& command_table();

// The row of `name`, compared byte for byte; null when the table has no such command.
const CommandRow* find_command_row(std::string_view name);

} // namespace ostrel
