// Serves one generated remaining-ticket answer of a given size to every POST, for timing the
// command-line client against curl on the same bytes. Prints the port, then serves until killed.
//
//   morvane_answer_server BYTES

#include <httplib.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "ticket_answer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: morvane_answer_server BYTES\n";
    return 2;
  }
  const std::string answer = morvane::bench::MakeTicketAnswer(std::strtoull(argv[1], nullptr, 10));
  httplib::Server server;
  server.Post(".*", [&answer](const httplib::Request&, httplib::Response& response) {
    response.set_content(answer, "text/html; charset=utf-8");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::cerr << "morvane_answer_server: cannot listen on 127.0.0.1\n";
    return 1;
  }
  std::cout << port << std::endl;
  server.listen_after_bind();
  return 0;
}
