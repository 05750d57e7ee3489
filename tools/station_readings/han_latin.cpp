#include "han_latin.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace morvane {

namespace {

// Read by a person against the place names; a test checks that each one is needed.
constexpr PlaceNameReading kPlaceNameReadings[] = {
    {"蚌埠", "beng bu"},   {"长春", "chang chun"},      {"长沙", "chang sha"},        {"长治", "chang zhi"},
    {"成都", "cheng du"},  {"都江堰", "du jiang yan"},  {"佛山", "fo shan"},          {"霍林郭勒", "huo lin guo le"},
    {"喀什", "ka shi"},    {"六安", "lu an"},           {"什邡", "shi fang"},         {"天长", "tian chang"},
    {"厦门", "xia men"},   {"重庆", "chong qing"},
};

bool IsSyllables(std::string_view syllables) {
  if (syllables.empty() || syllables.front() == ' ' || syllables.back() == ' ') return false;
  for (std::size_t i = 0; i < syllables.size(); ++i) {
    const char c = syllables[i];
    if (c == ' ' ? syllables[i - 1] == ' ' : c < 'a' || c > 'z') return false;
  }
  return true;
}

// A C++ string literal of UTF-8 text: the bytes as they are, but for quotes, backslashes and
// control characters.
std::string Literal(std::string_view text) {
  std::string literal = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      const auto byte = static_cast<unsigned char>(c);
      literal += {'\\', static_cast<char>('0' + byte / 64), static_cast<char>('0' + byte / 8 % 8),
                  static_cast<char>('0' + byte % 8)};
    } else {
      literal += c;
    }
  }
  return literal + '"';
}

}  // namespace

std::string HanLatinSyllables(std::string_view text) {
  // Creating the transliterator reads ICU's rules, which takes a while: once per process.
  static std::once_flag once;
  static std::unique_ptr<icu::Transliterator> reader;
  static std::mutex use;
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    reader.reset(icu::Transliterator::createInstance(
        "Han-Latin; NFD; [:Nonspacing Mark:] Remove; NFC; Lower", UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !reader) throw std::runtime_error("ICU has no Han-Latin transliteration");
  });

  const icu::UnicodeString whole =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::string syllables;
  const std::lock_guard<std::mutex> lock(use);
  // One character at a time: a character's own reading, never a word's that runs syllables together.
  for (int32_t at = 0; at < whole.length();) {
    const int32_t next = whole.moveIndex32(at, 1);
    icu::UnicodeString character(whole, at, next - at);
    reader->transliterate(character);
    std::string latin;
    character.trim().toUTF8String(latin);
    if (!syllables.empty() && !latin.empty()) syllables += ' ';
    syllables += latin;
    at = next;
  }
  return syllables;
}

std::span<const PlaceNameReading> PlaceNameReadings() { return kPlaceNameReadings; }

std::string StationSyllables(std::string_view name) {
  for (const PlaceNameReading& reading : kPlaceNameReadings) {
    if (reading.Name == name) return std::string(reading.Syllables);
  }
  return HanLatinSyllables(name);
}

std::string StationReadingsSource(const std::vector<std::string>& names) {
  std::string source =
      "// Written by tools/station_readings from the station list (queries/station_list.cpp).\n"
      "#include \"queries/station_pinyin.h\"\n"
      "\n"
      "namespace morvane {\n"
      "\n"
      "namespace {\n"
      "\n"
      "// Name, syllables, full pinyin, initials.\n"
      "constexpr StationPinyin kStations[] = {\n";
  for (const std::string& name : names) {
    const std::string syllables = StationSyllables(name);
    if (!IsSyllables(syllables)) {
      throw std::runtime_error("the station \"" + name + "\" reads as \"" + syllables + "\", not as pinyin syllables");
    }
    std::string full;
    std::string initials;
    bool syllable_start = true;
    for (const char c : syllables) {
      if (c == ' ') {
        syllable_start = true;
        continue;
      }
      full += c;
      if (syllable_start) initials += c;
      syllable_start = false;
    }
    source += "    {" + Literal(name) + ", \"" + syllables + "\", \"" + full + "\", \"" + initials + "\"},\n";
  }
  source +=
      "};\n"
      "\n"
      "}  // namespace\n"
      "\n"
      "std::span<const StationPinyin> StationPinyinTable() { return kStations; }\n"
      "\n"
      "}  // namespace morvane\n";
  return source;
}

}  // namespace morvane
