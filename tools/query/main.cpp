// morvane-query: wires the command line and the standard streams to the client.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "queries/query_dates.h"
#include "query/huge_pages.h"
#include "query/query_cli.h"
#include "web/text_primitives.h"

// Every allocation of the program goes through malloc, as the library's own operator new does it
// (the new handler, bad_alloc), and large blocks, the received answer above all, then get huge
// pages. The deletes are replaced with them, so that every form frees what every form allocated,
// also under a sanitizer that tells malloc's blocks from operator new's.
void* operator new(std::size_t size) {
  if (size == 0) size = 1;
  void* block = std::malloc(size);
  while (block == nullptr) {
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
    block = std::malloc(size);
  }
  if (size >= morvane::cli::kHugePageAdviceFrom) morvane::cli::AdviseHugePages(block, size);
  return block;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return ::operator new(size, nothrow); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::error_code no_directory;
  // The days on sale follow the date in China, whatever the machine's time zone.
  const morvane::cli::CliContext context{std::nullopt, std::filesystem::current_path(no_directory),
                                         &morvane::ChinaToday, 0};
  // Whatever fails is said on stderr; nothing ends the program with an abort.
  try {
    const int status = morvane::cli::RunQueryCli(args, std::cout, std::cerr, context);
    std::cout.flush();
    return status;
  } catch (const std::exception& failure) {
    std::cerr << "morvane-query: " << morvane::Utf8FromAnsi(failure.what()) << '\n';
    return 1;
  }
}
