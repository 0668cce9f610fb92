#pragma once

#include "app/dispatcher.hpp"
#include "net/remote_origins.hpp"
#include "shell/test_hooks.hpp"

namespace ostrel {

// The program: parses the command line, prepares SQLite, builds the shell, runs start-up on the main
// loop's first turn and the loop until the program ends, answering the page through `handlers`.
// `origins` (where the remote services are) and `hooks` (the test flavour's stand-ins for the user
// and the desktop; empty in the shipped program) are registered among the shared services before
// start-up. Returns the process's exit code.
//
//   ostrel [paths...]                    the window (or, without a display, the browser bridge)
//   ostrel serve [--port N]              the browser bridge; the first line of stdout is its address
//   ostrel invoke <command> [<json>]     start-up without a window, one command, its answer on stdout
int run_app(int argc, char** argv, CommandHandlers handlers, net::RemoteOrigins origins, TestHooks hooks);

// Whether the command line is a conversion child's (`ostrel convert-child`), and that child's whole
// run (convert/child/conversion_child.hpp), which needs nothing run_app builds: main() asks before
// it binds the commands and calls run_app, so that a child does not bind them only to end.
bool is_conversion_child(int argc, char** argv);
int run_conversion_child(int argc, char** argv, const TestHooks& hooks);

} // namespace ostrel
