// Writes the station list's readings as a C++ source for morvane_core, so that no program needs
// ICU's transliterator to read them.
//
//   morvane_station_readings OUTPUT.cpp

#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "han_latin.h"
#include "queries/station_list.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: morvane_station_readings OUTPUT.cpp\n";
    return 2;
  }
  const std::string path = argv[1];
  try {
    const std::string source = morvane::StationReadingsSource(morvane::StationNames());
    // The same text is not written again: what compiles it need not build again.
    std::ifstream before(path, std::ios::binary);
    if (before && std::string(std::istreambuf_iterator<char>(before), {}) == source) return 0;
    before.close();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) {
      std::cerr << "morvane_station_readings: cannot write " << path << '\n';
      return 1;
    }
  } catch (const std::exception& failure) {
    std::cerr << "morvane_station_readings: " << failure.what() << '\n';
    return 1;
  }
  return 0;
}
