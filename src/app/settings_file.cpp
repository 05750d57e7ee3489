/*
 * Reads and changes single values of an ini text held in memory, and moves such texts from and to
 * disk. LinesOf cuts the text into byte ranges, which lets WithIniValue splice in one entry and
 * leave every other byte, comments and foreign sections included, as it was. ReadInitSettings and
 * WithInitSettings apply this to the "init" section. The write goes through a temporary file that
 * takes the target's name only when complete.
 */
#include "app/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "web/ascii_case.h"
#include "web/text_primitives.h"

namespace morvane {

namespace {

constexpr std::string_view kSection = "init";

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// One line of the file: its text without the line end, and where the next line starts.
struct Line {
  std::size_t begin;
  std::size_t end;       // of the text, before "\r\n" or "\n"
  std::size_t next;      // after the line end
};

// "a\r\nb" gives {0, 1, 3} and {3, 4, 4}: on a last line without a line end, end and next are the
// same.
std::vector<Line> LinesOf(std::string_view text) {
  std::vector<Line> lines;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t newline = text.find('\n', begin);
    std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    // The end > begin test keeps an empty line from looking at a byte before its own start.
    if (end > begin && text[end - 1] == '\r') --end;
    lines.push_back({begin, end, next});
    begin = next;
  }
  return lines;
}

// The section a header line opens, or nothing for other lines.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = TrimSpaces(line);
  if (!line.starts_with('[')) return std::nullopt;
  const std::size_t close = line.find(']');
  // A header without ']' names everything up to the line's end, so "[init" opens "init".
  return TrimSpaces(line.substr(1, (close == std::string_view::npos ? line.size() : close) - 1));
}

// The key of a "key=value" line, or nothing for comments and other lines.
std::optional<std::string_view> KeyOf(std::string_view line) {
  const std::string_view trimmed = TrimSpaces(line);
  if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return TrimSpaces(line.substr(0, equals));
}

// The first line end decides for the whole text; a text without any gets "\r\n".
std::string_view LineEndOf(std::string_view text) {
  const std::size_t newline = text.find('\n');
  return newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n"
         : newline != std::string_view::npos                                         ? "\n"
                                                                                      : "\r\n";
}

}  // namespace

// The first match wins, also when the section occurs more than once.
std::optional<std::string> IniValue(std::string_view text, std::string_view section, std::string_view key) {
  bool inside = false;
  for (const Line& line : LinesOf(text)) {
    const std::string_view content = text.substr(line.begin, line.end - line.begin);
    if (const auto name = SectionOf(content)) {
      inside = EqualsNoCaseAscii(*name, section);
      continue;
    }
    if (!inside) continue;
    if (const auto name = KeyOf(content); name && EqualsNoCaseAscii(*name, key)) {
      return std::string(TrimSpaces(content.substr(content.find('=') + 1)));
    }
  }
  return std::nullopt;
}

// Replaces the key's line in the first section of that name, else adds the entry to that section,
// else appends a new section with it.
std::string WithIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
  std::string entry(key);
  entry += '=';
  entry += value;
  const std::string_view line_end = LineEndOf(text);

  const std::vector<Line> lines = LinesOf(text);
  bool inside = false;
  std::optional<std::size_t> insert_at;  // behind the section's last non-blank line
  for (const Line& line : lines) {
    const std::string_view content = text.substr(line.begin, line.end - line.begin);
    if (const auto name = SectionOf(content)) {
      if (inside) break;  // the section ended without the key
      inside = EqualsNoCaseAscii(*name, section);
      // A section without entries gets the new one right below its header.
      if (inside) insert_at = line.next;
      continue;
    }
    if (!inside) continue;
    if (const auto name = KeyOf(content); name && EqualsNoCaseAscii(*name, key)) {
      std::string result(text.substr(0, line.begin));
      result += entry;
      // Continues at end rather than next, so the replaced line keeps its own line end.
      result += text.substr(line.end);
      return result;
    }
    // Blank lines before the next header stay below the new entry: in "[init]\nstart=a\n\n[x]\n"
    // it goes right after "start=a".
    if (!TrimSpaces(content).empty()) insert_at = line.next;
  }

  std::string result(text);
  if (insert_at) {
    // A last line without a line end gets one first.
    std::string added = entry;
    added += line_end;
    std::size_t at = *insert_at;
    // "[init]" alone becomes "[init]\r\nstart=a\r\n"; without the extra line end the entry would
    // join the header.
    if (at == text.size() && !text.empty() && text.back() != '\n') {
      result += line_end;
      at = result.size();
    }
    result.insert(at, added);
    return result;
  }
  if (!result.empty() && result.back() != '\n') result += line_end;
  result += '[';
  result += section;
  result += ']';
  result += line_end;
  result += entry;
  result += line_end;
  return result;
}

// The defaults stand in for missing keys only; a key with an empty value yields an empty string.
InitSettings ReadInitSettings(std::string_view text) {
  return InitSettings{IniValue(text, kSection, "start").value_or(AnsiFromUtf8("长沙")),
                      IniValue(text, kSection, "arrive").value_or(AnsiFromUtf8("上海")),
                      IniValue(text, kSection, "expand").value_or("1")};
}

// Each call works on the text the one before returned, so all three entries end up in the result.
std::string WithInitSettings(std::string_view text, const InitSettings& settings) {
  std::string result = WithIniValue(text, kSection, "start", settings.Start);
  result = WithIniValue(result, kSection, "arrive", settings.Arrive);
  return WithIniValue(result, kSection, "expand", settings.Expand);
}

// An empty file gives an empty string, while nothing means that there is no regular file or it
// can't be opened.
std::optional<std::string> ReadTextFile(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error) || error) return std::nullopt;
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  std::ostringstream content;
  content << stream.rdbuf();
  return std::move(content).str();
}

void WriteTextFileAtomically(const std::filesystem::path& file, std::string_view text) {
  const auto fail = [&file] { throw std::runtime_error("Unable to write to " + AnsiFromUtf8(file.string())); };
  // Created beside the target, because rename can't cross file systems; mkstemp writes the final
  // name into this string.
  std::string temporary = file.string() + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) fail();
  bool written = true;
  for (std::size_t done = 0; written && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // An interrupted write is tried again; after a short one the loop goes on from done.
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  // Flushed before the rename, so that the new name does not reach the disk ahead of its content.
  written = written && ::fsync(fd) == 0;
  // close stands first so that the descriptor is released even after a failed write.
  written = ::close(fd) == 0 && written;
  // The file keeps the permissions a plain new file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // mkstemp makes the file 0600; with a mask of 022 it becomes 0644.
  written = written && ::chmod(temporary.c_str(), 0666 & ~mask) == 0;
  // Until rename succeeds the old file is untouched, and after a failed step it isn't tried at
  // all.
  if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
    fail();
  }
}

}  // namespace morvane
