// `serve-clock`: the time on loopback for the network clock (the server is a module of its own).

#include <CLI/CLI.hpp>

#include "app/cli_shared.hpp"
#include "app/clock_server.hpp"

namespace sg::cli {

namespace {

void add_serve_options(CLI::App& cmd, ClockServeOptions& o) {
  cmd.add_option("--port", o.port, "Port on 127.0.0.1")->capture_default_str();
  cmd.add_option("--at", o.at, "Start from this ISO 8601 time with a zone (default: now)");
  cmd.add_option("--speed", o.speed, "Seconds served per real second")->capture_default_str();
  cmd.add_option("--seconds", o.seconds, "Stop after this many real seconds (default: never)");
}

}  // namespace

Command add_serve_clock_command(CLI::App& app) {
  return make_command(app.add_subcommand("serve-clock", "Serve the time on loopback for the network clock"),
                      add_serve_options, serve_clock);
}

}  // namespace sg::cli
