// morvane-query: wires the command line and the standard streams to the client.

#include <iostream>
#include <string>
#include <vector>

#include "query/query_cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = morvane::cli::RunQueryCli(args, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
