// The command line: run, play, check and list-components. Tests call it in-process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace sg {

/// Runs the command line on `args` (without the program name), writing to `out` and `err`.
/// Returns the process exit code: 0 after a completed command, non-zero on a bad file or option.
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// `main` of the sniper program.
int cli_main(int argc, char** argv);

}  // namespace sg
