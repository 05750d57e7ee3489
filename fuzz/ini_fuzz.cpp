#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/settings_file.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// A name or value the format can hold: no line break, no blanks at the ends; a key also no '='
// and no start that would make its line a comment or a header, a section name no ']'.
std::string Usable(std::string_view raw, std::string_view forbidden) {
  std::string text(raw);
  for (char& c : text) {
    if (c == '\n' || c == '\r' || forbidden.find(c) != std::string_view::npos) c = '_';
  }
  return std::string(TrimBlanks(text));
}

struct Line {
  std::size_t begin;
  std::string_view content;  // without the line end
  bool in_section;           // below a header of the section, or the header itself
};

// The file's lines, read independently of the code under test.
std::vector<Line> LinesOf(std::string_view text, std::string_view section) {
  std::vector<Line> lines;
  bool inside = false;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t newline = text.find('\n', begin);
    std::string_view content = text.substr(begin, newline == std::string_view::npos ? newline : newline - begin);
    const std::size_t line_begin = begin;
    begin = newline == std::string_view::npos ? text.size() : newline + 1;
    if (content.ends_with('\r')) content.remove_suffix(1);
    const std::string_view trimmed = TrimBlanks(content);
    if (trimmed.starts_with('[')) {
      const std::size_t close = trimmed.find(']');
      const std::string_view name =
          TrimBlanks(trimmed.substr(1, (close == std::string_view::npos ? trimmed.size() : close) - 1));
      inside = SameNoCase(name, section);
    }
    lines.push_back({line_begin, content, inside});
  }
  return lines;
}

// The lines outside section stay, in their order, and so does everything before it.
void CheckOutsideKept(std::string_view text, std::string_view result, std::string_view section) {
  std::size_t before_section = text.size();
  std::size_t search_from = 0;
  for (const Line& line : LinesOf(text, section)) {
    if (line.in_section) {
      before_section = std::min(before_section, line.begin);
      continue;
    }
    const std::size_t found = result.find(line.content, search_from);
    if (found == std::string::npos) __builtin_trap();
    search_from = found + line.content.size();
  }
  if (result.substr(0, before_section) != text.substr(0, before_section)) __builtin_trap();
}

void CheckWrite(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
  const std::string result = morvane::WithIniValue(text, section, key, value);
  const std::optional<std::string> read = morvane::IniValue(result, section, key);
  if (!read || *read != value) __builtin_trap();
  // Writing the same value again changes nothing.
  if (morvane::WithIniValue(result, section, key, value) != result) __builtin_trap();

  // Each line outside is looked for behind the one before, which keeps the check linear.
  CheckOutsideKept(text, result, section);
}

void CheckSection(std::string_view text, const std::string& section, const std::string& key,
                  const std::string& value) {
  for (const bool empty : {false, true}) {
    std::vector<std::pair<std::string, std::string>> entries;
    if (!empty) entries = {{key, value}, {key + "2", value}};
    const std::string result = morvane::WithIniSection(text, section, entries);
    const std::vector<morvane::IniLine> read = morvane::IniSectionLines(result, section);
    if (read.size() != entries.size()) __builtin_trap();
    for (std::size_t i = 0; i < read.size(); ++i) {
      if (read[i].Key != entries[i].first || read[i].Value != entries[i].second) __builtin_trap();
    }
    if (morvane::WithIniSection(result, section, entries) != result) __builtin_trap();
    CheckOutsideKept(text, result, section);
  }
}

bool HasCarriageReturn(const morvane::InitSettings& s) {
  return s.Start.find('\r') != std::string::npos || s.Arrive.find('\r') != std::string::npos ||
         s.Expand.find('\r') != std::string::npos;
}

bool Same(const morvane::InitSettings& a, const morvane::InitSettings& b) {
  return a.Start == b.Start && a.Arrive == b.Arrive && a.Expand == b.Expand;
}

void CheckInitSettings(std::string_view text, const morvane::InitSettings& settings) {
  const std::string written = morvane::WithInitSettings(text, settings);
  if (!Same(morvane::ReadInitSettings(written), settings)) __builtin_trap();
  if (morvane::WithInitSettings(written, settings) != written) __builtin_trap();
}

}  // namespace

// Input: three length bytes (section, key, value), those three texts, then the file's text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t lengths[3] = {data[0] % 16u, data[1] % 16u, data[2] % 32u};
  std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    parts[i] = rest.substr(0, std::min(lengths[i], rest.size()));
    rest.remove_prefix(parts[i].size());
  }
  const std::string_view text = rest;
  const std::string section = Usable(parts[0], "]");
  std::string key = Usable(parts[1], "=");
  while (!key.empty() && (key.front() == ';' || key.front() == '[')) key = std::string(TrimBlanks(key.substr(1)));
  const std::string value = Usable(parts[2], "");

  CheckWrite(text, section, key, value);
  CheckSection(text, section, key, value);

  CheckInitSettings(text, morvane::InitSettings{value, key, section});
  // What was read writes back to the same settings.
  const morvane::InitSettings read = morvane::ReadInitSettings(text);
  if (!HasCarriageReturn(read)) CheckInitSettings(text, read);
  return 0;
}
