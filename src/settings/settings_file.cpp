#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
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

// One line of the file as the format reads it.
struct ParsedLine {
  enum class Kind { kBlank, kComment, kHeader, kKey, kOther };
  Kind kind = Kind::kBlank;
  std::size_t begin = 0;   // where the line begins
  std::size_t end = 0;     // where its text ends, before the line end
  std::size_t next = 0;    // where the next line begins
  std::string_view name;   // the section a header opens, a key, or the text of another line
  std::string_view value;  // a key's value
};

// The lines of a file one at a time. A header is a line that starts with "[" (blanks before it
// aside); its name runs to the first "]", whatever follows it. Lines end at LF, a CR before it
// dropped; a comment starts with ";".
class IniLines final {
 public:
  explicit IniLines(std::string_view text) : text_(text) {}

  bool Next(ParsedLine& parsed) {
    if (at_ >= text_.size()) return false;
    parsed = ParsedLine{};
    parsed.begin = at_;
    const std::size_t newline = text_.find('\n', at_);
    parsed.end = newline == std::string_view::npos ? text_.size() : newline;
    parsed.next = newline == std::string_view::npos ? text_.size() : newline + 1;
    if (parsed.end > parsed.begin && text_[parsed.end - 1] == '\r') --parsed.end;
    at_ = parsed.next;
    const std::string_view line = text_.substr(parsed.begin, parsed.end - parsed.begin);
    const std::string_view trimmed = TrimSpaces(line);
    if (trimmed.starts_with('[')) {
      const std::size_t close = trimmed.find(']');
      parsed.kind = ParsedLine::Kind::kHeader;
      parsed.name =
          TrimSpaces(trimmed.substr(1, (close == std::string_view::npos ? trimmed.size() : close) - 1));
    } else if (trimmed.empty()) {
      parsed.kind = ParsedLine::Kind::kBlank;
    } else if (trimmed.front() == ';') {
      parsed.kind = ParsedLine::Kind::kComment;
    } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
      parsed.kind = ParsedLine::Kind::kKey;
      parsed.name = TrimSpaces(line.substr(0, equals));
      parsed.value = TrimSpaces(line.substr(equals + 1));
    } else {
      parsed.kind = ParsedLine::Kind::kOther;
      parsed.name = trimmed;
    }
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

std::string_view LineEndOf(std::string_view text) {
  const std::size_t newline = text.find('\n');
  return newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n"
         : newline != std::string_view::npos                                         ? "\n"
                                                                                      : "\r\n";
}

// Ends an unfinished last line; one that ends in a lone CR only needs the LF, or the CR would
// become part of its text.
void EndLastLine(std::string& text, std::string_view line_end) {
  if (text.empty() || text.back() == '\n') return;
  text.append(text.back() == '\r' ? std::string_view("\n") : line_end);
}

// The section added at the end of text, with its lines.
void AppendSection(std::string& text, std::string_view section, std::string_view lines,
                   std::string_view line_end) {
  EndLastLine(text, line_end);
  text.append("[").append(section).append("]").append(line_end).append(lines);
}

using KeyValues = std::vector<std::pair<std::string_view, std::string_view>>;

// The values of keys in section, in one pass over the text (settings files may be large).
std::vector<std::optional<std::string>> IniValues(std::string_view text, std::string_view section,
                                                  const std::vector<std::string_view>& keys) {
  std::vector<std::optional<std::string>> values(keys.size());
  bool inside = false;
  IniLines lines(text);
  ParsedLine line;
  while (lines.Next(line)) {
    if (line.kind == ParsedLine::Kind::kHeader) {
      inside = EqualsNoCaseAscii(line.name, section);
      continue;
    }
    if (!inside || line.kind != ParsedLine::Kind::kKey) continue;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (!values[k] && EqualsNoCaseAscii(line.name, keys[k])) values[k] = std::string(line.value);
    }
  }
  return values;
}

// text with every key of entries set in section, in one pass: a key's first line in the section is
// replaced (its line end kept); missing keys go, in order, after the section's last non-blank
// line, or with the section at the end.
std::string WithIniValues(std::string_view text, std::string_view section, const KeyValues& entries) {
  const std::string_view line_end = LineEndOf(text);
  struct Replacement {
    std::size_t begin;
    std::size_t end;
    std::size_t entry;
  };
  std::vector<Replacement> replacements;
  std::vector<bool> found(entries.size(), false);
  std::optional<std::size_t> insert_at;
  bool inside = false;
  bool section_done = false;
  IniLines lines(text);
  ParsedLine line;
  while (!section_done && lines.Next(line)) {
    if (line.kind == ParsedLine::Kind::kHeader) {
      if (inside) section_done = true;  // the first such section is the one written to
      inside = !section_done && !insert_at && EqualsNoCaseAscii(line.name, section);
      if (inside) insert_at = line.next;
      continue;
    }
    if (!inside) continue;
    if (line.kind != ParsedLine::Kind::kBlank) insert_at = line.next;
    if (line.kind != ParsedLine::Kind::kKey) continue;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      if (!found[k] && EqualsNoCaseAscii(line.name, entries[k].first)) {
        found[k] = true;
        replacements.push_back({line.begin, line.end, k});
        break;
      }
    }
  }

  std::string added;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (found[k]) continue;
    added.append(entries[k].first).append("=").append(entries[k].second).append(line_end);
  }

  std::string result;
  result.reserve(text.size() + added.size() + section.size() + 8);
  std::size_t copied = 0;
  for (const Replacement& replacement : replacements) {
    result.append(text.substr(copied, replacement.begin - copied));
    result.append(entries[replacement.entry].first).append("=").append(entries[replacement.entry].second);
    copied = replacement.end;
  }
  if (insert_at) {
    result.append(text.substr(copied, *insert_at - copied));
    // A last line without a line end gets one first.
    if (!added.empty() && *insert_at == text.size()) EndLastLine(result, line_end);
    result.append(added);
    result.append(text.substr(*insert_at));
    return result;
  }
  result.append(text.substr(copied));
  if (!added.empty()) AppendSection(result, section, added, line_end);
  return result;
}

// A file's name for a message: as the system holds it, bytes that are no UTF-8 shown as "?".
std::string ShownFileName(const std::filesystem::path& file) { return AnsiFromWide(WideFromUtf8Replacing(file.native())); }

}  // namespace

std::optional<std::string> IniValue(std::string_view text, std::string_view section, std::string_view key) {
  return IniValues(text, section, {key}).front();
}

std::string WithIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
  return WithIniValues(text, section, {{key, value}});
}

std::vector<IniLine> IniSectionLines(std::string_view text, std::string_view section) {
  std::vector<IniLine> found;
  bool inside = false;
  IniLines lines(text);
  ParsedLine line;
  while (lines.Next(line)) {
    if (line.kind == ParsedLine::Kind::kHeader) {
      inside = EqualsNoCaseAscii(line.name, section);
    } else if (inside && line.kind == ParsedLine::Kind::kKey) {
      found.push_back({std::string(line.name), std::string(line.value)});
    } else if (inside && line.kind == ParsedLine::Kind::kOther) {
      found.push_back({std::string(line.name), std::nullopt});
    }
  }
  return found;
}

std::string WithIniSection(std::string_view text, std::string_view section,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
  const std::string_view line_end = LineEndOf(text);
  std::string added;
  for (const auto& [key, value] : entries) added.append(key).append("=").append(value).append(line_end);

  // The lines that go, in the file's order, and where the entries are written.
  std::vector<std::pair<std::size_t, std::size_t>> removed;
  std::optional<std::size_t> insert_at;
  bool placed = false;  // the entries took the place of a key line
  bool seen = false;
  enum class Place { kOutside, kFirst, kLater } place = Place::kOutside;
  IniLines lines(text);
  ParsedLine line;
  while (lines.Next(line)) {
    if (line.kind == ParsedLine::Kind::kHeader) {
      if (!EqualsNoCaseAscii(line.name, section)) {
        place = Place::kOutside;
        continue;
      }
      place = seen ? Place::kLater : Place::kFirst;
      seen = true;
      if (place == Place::kFirst && !entries.empty()) {
        insert_at = line.next;
        continue;
      }
    } else if (place == Place::kOutside) {
      continue;
    } else if (place == Place::kFirst && !entries.empty()) {
      // The user's comments and blank lines stay where they are.
      if (line.kind == ParsedLine::Kind::kBlank) continue;
      if (line.kind == ParsedLine::Kind::kComment) {
        if (!placed) insert_at = line.next;
        continue;
      }
      if (!placed) insert_at = line.begin;
      placed = true;
    }
    removed.emplace_back(line.begin, line.next);
  }

  std::string result;
  result.reserve(text.size() + added.size() + section.size() + 8);
  std::size_t copied = 0;
  const auto copy_to = [&](std::size_t at) {
    result.append(text.substr(copied, at - copied));
    copied = at;
  };
  bool written = false;
  for (const auto& [begin, next] : removed) {
    if (insert_at && !written && *insert_at <= begin) {
      copy_to(*insert_at);
      result.append(added);
      written = true;
    }
    copy_to(begin);
    copied = next;
  }
  if (insert_at && !written) {
    copy_to(*insert_at);
    // A last line without a line end gets one first.
    if (*insert_at == text.size()) EndLastLine(result, line_end);
    result.append(added);
  }
  copy_to(text.size());
  if (!insert_at && !entries.empty()) AppendSection(result, section, added, line_end);
  return result;
}

InitSettings ReadInitSettings(std::string_view text) {
  const auto values = IniValues(text, kSection, {"start", "arrive", "expand"});
  return InitSettings{values[0].value_or(AnsiFromUtf8("长沙")), values[1].value_or(AnsiFromUtf8("上海")),
                      values[2].value_or("1")};
}

std::string WithInitSettings(std::string_view text, const InitSettings& settings) {
  return WithIniValues(text, kSection, {{"start", settings.Start}, {"arrive", settings.Arrive}, {"expand", settings.Expand}});
}

std::optional<std::string> ReadTextFile(const std::filesystem::path& file, std::size_t max_bytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error) || error) return std::nullopt;
  std::ifstream stream(file, std::ios::binary | std::ios::ate);
  if (!stream) return std::nullopt;
  // One buffer of the file's size: settings files are small, but a huge one must stay cheap.
  const std::streamoff size = stream.tellg();
  if (size < 0) return std::nullopt;
  if (static_cast<std::uintmax_t>(size) > max_bytes) {
    throw FileTooLarge("File too large: " + ShownFileName(file) + " is over " + std::to_string(max_bytes) + " bytes");
  }
  std::string content(static_cast<std::size_t>(size), '\0');
  stream.seekg(0);
  if (!stream.read(content.data(), size)) return std::nullopt;
  return content;
}

std::string UnableToWriteMessage(const std::filesystem::path& file) {
  return "Unable to write to " + ShownFileName(file);
}

namespace {

// An open descriptor that is closed on every way out.
class OpenFile final {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() { Close(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  bool Close() {
    if (fd_ < 0) return true;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

bool WriteAllAt(int fd, std::string_view text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void WriteTextFileInPlace(const std::filesystem::path& file, std::string_view text) {
  const auto fail = [&file] { throw std::runtime_error(UnableToWriteMessage(file)); };
  // Opened without O_TRUNC and through a symbolic link; O_NONBLOCK keeps a FIFO from holding
  // the program until someone reads it.
  constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  bool created = false;
  int fd = ::open(file.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    // O_EXCL refuses a name that is a link, even one that points nowhere, so a new file is made
    // only at the name itself. The umask decides its mode.
    fd = ::open(file.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
  }
  if (fd < 0) fail();
  OpenFile open_file(fd);
  const auto remove_created = [&file, created] {
    if (created) ::unlink(file.c_str());
  };

  struct stat before {};
  struct stat name {};
  if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) ||
      // A file nobody may write is read-only for this program too, whoever runs it.
      (!created && (before.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) ||
      // A link is followed only to a file of the user's own.
      ::lstat(file.c_str(), &name) != 0 || (S_ISLNK(name.st_mode) && before.st_uid != ::geteuid())) {
    remove_created();
    fail();
  }
  const auto old_size = static_cast<std::size_t>(before.st_size);
  // The room for the new text is taken before a byte of the old one changes, so a full disk
  // fails the write and leaves the file as it was.
  if (text.size() > old_size && ::posix_fallocate(fd, 0, static_cast<off_t>(text.size())) != 0) {
    // A partial or emulated reservation may have grown the file; the old bytes are untouched.
    const bool restored = ::ftruncate(fd, static_cast<off_t>(old_size)) == 0;
    static_cast<void>(restored);
    remove_created();
    fail();
  }
  bool written = WriteAllAt(fd, text);
  written = written && ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
  written = written && ::fsync(fd) == 0;
  written = open_file.Close() && written;
  if (!written) {
    remove_created();
    fail();
  }
}

}  // namespace morvane
