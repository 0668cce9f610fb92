#pragma once

#include <string_view>
#include <vector>

#include "app/command_args.hpp"

namespace ostrel {

enum class CommandMode { Sync, Async };
enum class Payload { Json, RawBytes };

// One command the page can call: its name, its mode and the arguments the page sends, in the
// handler's order. The row is the one declaration of the command's arguments: the handler reads
// exactly these keys as these types (CommandCall refuses any other read), and the page's typed
// client (web/src/ipc/commandTable.ts) is generated from the table.
struct CommandRow {
    std::string_view name;
    CommandMode mode;
    std::vector<CommandArg> args;
    Payload payload = Payload::Json;

    // The declared argument `key`; null when the row has none of that name.
    const CommandArg* find_arg(std::string_view key) const;
};

// The fixed table of every command, in groups of their owning feature.
const std::vector<CommandRow>& command_table();

// The row of `name`, compared byte for byte; null when the table has no such command.
const CommandRow* find_command_row(std::string_view name);

} // namespace ostrel
