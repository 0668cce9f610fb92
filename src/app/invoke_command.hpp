#pragma once

// `ostrel invoke <command> [<arguments>]`: one command called as the page calls it, its answer
// printed (the JSON result on standard output, or the refusal on standard error).
//
// Start-up runs in full on every invoke, so whatever it leaves behind (the database, the built-in
// recipes, the reaped model servers, ...) is there after any run. A command that needs nothing but
// the data folder and the settings is called as soon as start-up's first half has run, and its
// answer is printed while the rest of start-up goes on; every other command is called once start-up
// has finished. Either way the program ends only when both the answer is printed and start-up has
// finished.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/dispatcher.hpp"

namespace ostrel {

// True for the commands answered from the program's own constants, the data folder's location and
// the settings alone: they take no other service, not even an optional one.
bool answered_before_services(std::string_view command);

class InvokeCommand {
public:
    // `on_end` gets the exit code (0 after an answer, 1 after a refusal) on the main thread.
    InvokeCommand(Dispatcher& dispatcher, MainLoop& main_loop, std::string command, std::string arguments,
                  std::function<void(int)> on_end);

    // Calls the command, once; on the main thread.
    void call();
    bool called() const { return m_called; }

    // Start-up has finished; on the main thread.
    void started_up();

private:
    void answered(int exit_code);

    Dispatcher& m_dispatcher;
    MainLoop& m_main_loop;
    std::string m_command;
    std::string m_arguments;
    std::function<void(int)> m_on_end;
    bool m_called = false;
    bool m_started_up = false;
    std::optional<int> m_exit_code;
};

} // namespace ostrel
