#include "app/run_app.hpp"

int main(int argc, char** argv) { return ostrel::run_app(argc, argv); }
