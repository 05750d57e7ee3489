// morvane-query: wires the command line and the standard streams to the client.

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "query/query_cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::error_code no_directory;
  const morvane::cli::CliContext context{morvane::LocalToday(), std::filesystem::current_path(no_directory)};
  const int status = morvane::cli::RunQueryCli(args, std::cout, std::cerr, context);
  std::cout.flush();
  return status;
}
