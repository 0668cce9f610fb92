/*
 * Finds a row or an argument by its exact name. Rows are looked up in a map built once from the
 * table, while a row's arguments are scanned in order.
 */
#include <map>

#include "app/command_table.hpp"

namespace ostrel {

const CommandArg* CommandRow::find_arg(std::string_view key) const
{
    for (const auto& declared : args)
        if (declared.key == key)
            return &declared;
    return nullptr;
}

const CommandRow* find_command_row(std::string_view name)
{
    // The map holds views and pointers into the table, so its rows must stay in place.
    static const auto index = [] {
        std::map<std::string_view, const CommandRow*> rows;
        for (const auto& row : command_table())
            rows.emplace(row.name, &row);
        return rows;
    }();
    auto found = index.find(name);
    return found == index.end() ? nullptr : found->second;
}

} // namespace ostrel
