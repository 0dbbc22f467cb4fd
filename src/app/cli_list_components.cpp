// `list-components`: every registered component class, one a line.

#include <CLI/CLI.hpp>
#include <iostream>

#include "app/cli_shared.hpp"
#include "platform/classes/registry.hpp"

namespace sg::cli {

Command add_list_components_command(CLI::App& app) {
  auto* cmd = app.add_subcommand("list-components", "Print every registered component class, one per line");
  return {cmd, [](std::ostream& out, std::ostream&) {
            for (const ClassInfo* c : Registry::all()) out << c->name << '\n';
            return 0;
          }};
}

}  // namespace sg::cli
