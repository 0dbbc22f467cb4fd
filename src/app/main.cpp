/*
 * Passes the command line to cli_main and exits with its result.
 */
#include "app/cli.hpp"

int main(int argc, char** argv) { return sg::cli_main(argc, argv); }
