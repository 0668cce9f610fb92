#include "app/bind_commands.hpp"
#include "app/run_app.hpp"

// The command groups are bound here, at the top, so that the application frame needs no feature.
int main(int argc, char** argv) { return ostrel::run_app(argc, argv, ostrel::bind_all_commands()); }
