#include "app/cli.hpp"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "app/cli_shared.hpp"

namespace sg {

namespace {

/// The first option given an empty value ("--dump ''" or "--dump="), which would quietly mean its
/// default (no dump, the start scene, no timeline); "" when there is none. --store and --clock
/// say more about theirs where they are read.
std::string option_given_nothing(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 3 || a.compare(0, 2, "--") != 0) continue;
    size_t eq = a.find('=');
    std::string name = a.substr(0, eq);
    if (name == "--store" || name == "--clock") continue;
    if (eq != std::string::npos ? eq + 1 == a.size() : i + 1 < args.size() && args[i + 1].empty())
      return name;
  }
  return "";
}

}  // namespace

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (std::string name = option_given_nothing(args); !name.empty()) {
    err << "error: " << name << " was given an empty value; leave the option out for its default\n";
    return cli::kExitBadOption;
  }
  CLI::App app{"sniper: runs, plays and checks the game", "sniper"};
  app.require_subcommand(1);

  const cli::Command commands[] = {cli::add_run_command(app), cli::add_play_command(app),
                                   cli::add_serve_clock_command(app), cli::add_check_command(app),
                                   cli::add_list_components_command(app)};

  int code = cli::kExitBadOption;
  bool parsed = false;
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
    parsed = true;
  } catch (const CLI::ParseError& e) {
    // --help lands here too: its text is output like any report.
    code = app.exit(e, out, err) == 0 ? 0 : cli::kExitBadOption;
  }
  try {
    if (parsed)
      for (const cli::Command& c : commands)
        if (c.parser->parsed()) {
          code = c.run(out, err);
          break;
        }
  } catch (const std::exception& e) {
    err << "error: " << e.what() << '\n';
    return cli::kExitBadContent;
  }
  // A report that could not be written is lost: say so rather than exit as if it had been.
  errno = 0;
  out.flush();
  if (!out) {
    int e = errno;
    err << "error: the output could not be written"
        << (e ? std::string(": ") + std::strerror(e) : std::string()) << '\n';
    return cli::kExitBadContent;
  }
  return code;
}

int cli_main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return run_cli(args, std::cout, std::cerr);
}

}  // namespace sg
