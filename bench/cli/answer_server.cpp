// Serves one generated remaining-ticket answer to every POST: of a given size, for timing the
// command-line client against curl on the same bytes, or of a given number of short trains, for
// the window's memory with a long answer. Prints the port, then serves until killed. A GET of
// /requests gives the number of POSTs served so far.
//
//   morvane_answer_server BYTES | --short-trains N

#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "ticket_answer.h"

int main(int argc, char** argv) {
  const bool short_trains = argc == 3 && std::string_view(argv[1]) == "--short-trains";
  if (argc != 2 && !short_trains) {
    std::cerr << "usage: morvane_answer_server BYTES | --short-trains N\n";
    return 2;
  }
  const std::string answer =
      short_trains ? morvane::bench::MakeShortTicketAnswerOfTrains(std::atoi(argv[2]))
                   : morvane::bench::MakeTicketAnswer(std::strtoull(argv[1], nullptr, 10));
  if (short_trains) std::cerr << "answer_bytes=" << answer.size() << std::endl;
  httplib::Server server;
  std::atomic<long> served{0};
  server.Post(".*", [&answer, &served](const httplib::Request&, httplib::Response& response) {
    ++served;
    response.set_content(answer, "text/html; charset=utf-8");
  });
  server.Get("/requests", [&served](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::to_string(served.load()) + "\n", "text/plain");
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
